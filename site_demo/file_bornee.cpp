/*
 * Runs queued tasks on threads added as load grows. One mutex guards the list, the idle count, the
 * stop flag and the threads; m_travail wakes workers and m_place wakes blocked producers.
 */
#include "file_bornee.h"

namespace site {

FileBornee::FileBornee(std::size_t filsMax, std::size_t attenteMax) : m_filsMax(filsMax), m_attenteMax(attenteMax) {}

FileBornee::~FileBornee()
{
    shutdown();
}

void FileBornee::enqueue(std::function<void()> tache)
{
    std::unique_lock verrou(m_verrou);
    m_place.wait(verrou, [this] { return m_taches.size() < m_attenteMax || m_arret; });
    m_taches.push_back(std::move(tache));
    // Threads are made on demand, so a quiet site keeps none beyond what it once needed.
    if (!m_arret && m_taches.size() > m_libres && m_fils.size() < m_filsMax)
        m_fils.emplace_back([this] { travailler(); });
    verrou.unlock();
    m_travail.notify_one();
}

void FileBornee::shutdown()
{
    std::vector<std::thread> fils;
    {
        std::lock_guard verrou(m_verrou);
        m_arret = true;
        // Taken out under the lock but joined after it, since workers need the lock to finish. A
        // second call finds no threads left.
        fils.swap(m_fils);
    }
    m_travail.notify_all();
    m_place.notify_all();
    for (std::thread &fil : fils) {
        if (fil.joinable())
            fil.join();
    }
}

void FileBornee::travailler()
{
    for (;;) {
        std::unique_lock verrou(m_verrou);
        ++m_libres;
        m_travail.wait(verrou, [this] { return m_arret || !m_taches.empty(); });
        --m_libres;
        // Empty here means stopping: waiting tasks are run first.
        if (m_taches.empty())
            return;
        std::function<void()> tache = std::move(m_taches.front());
        m_taches.pop_front();
        // Released before the task, so a long one blocks nobody else.
        verrou.unlock();
        m_place.notify_one();
        tache();
    }
}

} // namespace site
