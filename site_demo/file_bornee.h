#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace site {

// The server's worker threads with a bounded wait list. httplib's own pool queues every accepted
// connection without limit; here, when the list is full, accepting waits, and further clients
// wait in the kernel's small backlog instead of in the site's memory.
class FileBornee : public httplib::TaskQueue
{
public:
    FileBornee(std::size_t fils, std::size_t attenteMax);
    ~FileBornee() override;

    void enqueue(std::function<void()> tache) override;
    // Finishes the tasks already waiting, then ends the threads.
    void shutdown() override;

private:
    void travailler();

    std::size_t m_attenteMax;
    std::mutex m_verrou;
    std::condition_variable m_travail;
    std::condition_variable m_place;
    std::deque<std::function<void()>> m_taches;
    bool m_arret = false;
    std::vector<std::thread> m_fils;
};

} // namespace site
