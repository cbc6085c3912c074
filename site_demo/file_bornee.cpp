/*
 * Runs queued tasks on a fixed set of threads and makes the caller wait when the list is full.
 * enqueue() and travailler() share m_taches under m_verrou: one waits on m_place, the other on
 * m_travail, and each wakes the other. shutdown() sets m_arret, wakes both sides and joins.
 */
#include "file_bornee.h"

namespace site {

FileBornee::FileBornee(std::size_t fils, std::size_t attenteMax) : m_attenteMax(attenteMax)
{
    for (std::size_t i = 0; i < fils; ++i)
        m_fils.emplace_back([this] { travailler(); });
}

FileBornee::~FileBornee()
{
    shutdown();
}

void FileBornee::enqueue(std::function<void()> tache)
{
    std::unique_lock verrou(m_verrou);
    m_place.wait(verrou, [this] { return m_taches.size() < m_attenteMax || m_arret; });
    m_taches.push_back(std::move(tache));
    verrou.unlock();
    m_travail.notify_one();
}

void FileBornee::shutdown()
{
    {
        std::lock_guard verrou(m_verrou);
        m_arret = true;
    }
    m_travail.notify_all();
    m_place.notify_all();
    for (std::thread &fil : m_fils) {
        if (fil.joinable())
            fil.join();
    }
}

void FileBornee::travailler()
{
    for (;;) {
        std::unique_lock verrou(m_verrou);
        m_travail.wait(verrou, [this] { return m_arret || !m_taches.empty(); });
        // The wait ended with nothing queued, so m_arret is set; tasks still queued at shutdown
        // run first.
        if (m_taches.empty())
            return;
        std::function<void()> tache = std::move(m_taches.front());
        m_taches.pop_front();
        // Released before the task runs, or the threads would work one at a time.
        verrou.unlock();
        m_place.notify_one();
        tache();
    }
}

} // namespace site
