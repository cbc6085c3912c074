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

// The server's worker threads with a bounded wait list. A connection holds its thread until it is
// done or its read times out, even one that never sends a byte, so a fixed few threads let a handful
// of silent connections starve every real client: a thread is added whenever a connection would
// otherwise wait, up to filsMax. Past that, connections wait in a list of attenteMax; when it is full,
// accepting waits, and further clients wait in the kernel's small backlog instead of in the site's
// memory (httplib's own pool queues every accepted connection without limit).
class FileBornee : public httplib::TaskQueue
{
public:
    FileBornee(std::size_t filsMax, std::size_t attenteMax);
    ~FileBornee() override;

    void enqueue(std::function<void()> tache) override;
    // Finishes the tasks already waiting, then ends the threads.
    void shutdown() override;

private:
    void travailler();

    std::size_t m_filsMax;
    std::size_t m_attenteMax;
    std::mutex m_verrou;
    std::condition_variable m_travail;
    std::condition_variable m_place;
    std::deque<std::function<void()>> m_taches;
    std::size_t m_libres = 0;   // threads waiting for a task
    bool m_arret = false;
    std::vector<std::thread> m_fils;
};

} // namespace site
