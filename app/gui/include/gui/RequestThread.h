#pragma once
// One thread that runs the slow work of a window (requests to the service,
// queries of the history), one piece after the other in the order it was
// posted, so that the window itself never waits for the service or the disk.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CRequestThread {
public:
    CRequestThread();
    CRequestThread(const CRequestThread&) = delete;
    CRequestThread& operator=(const CRequestThread&) = delete;
    // Drops the work not yet started, waits for the piece under way (a
    // network call is not interrupted) and joins the thread.
    ~CRequestThread();

    // owner tags the work, so that each of several windows sharing one
    // thread can drop its own.
    void Post(std::function<void()> work, const void* owner = nullptr);
    // Drops the work not yet started: all of it, or owner's when given.
    void DropQueued(const void* owner = nullptr);

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    struct Work {
        std::function<void()> run;
        const void* owner;
    };

    std::deque<Work> m_queue;                   // guarded by m_lock
    bool m_stop = false;                        // guarded by m_lock
    std::thread m_thread;
};
