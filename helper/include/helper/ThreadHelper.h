#pragma once
// Waiting, the per-thread component set-up, and telling whether a thread ended.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// Sleeps in small slices until ms have passed, pumping events (PumpEvents)
// between slices. Returns at once for 0.
void Delay(uint32_t ms);
// Pumps pending events of the calling thread once.
void DoEvents();
// Nothing to initialise on this platform: always succeeds.
bool CoInitializeHelper();
void CoUninitializeHelper();

// std::thread cannot tell whether its function has returned, so threads whose
// liveness is asked for are started as a TrackedThread: a std::thread plus a
// flag set when the function returns.
class TrackedThread {
public:
    TrackedThread() = default;
    explicit TrackedThread(std::function<void()> body);
    TrackedThread(TrackedThread&&) noexcept = default;
    TrackedThread& operator=(TrackedThread&& other) noexcept;
    ~TrackedThread();   // joins

    bool joinable() const { return m_thread.joinable(); }
    void join();
    std::thread::id get_id() const { return m_thread.get_id(); }
    bool finished() const { return !m_finished || m_finished->load(); }

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_finished;
};

// True while the thread it holds has not returned; an empty object is not running.
bool IsThreadRunning(const TrackedThread& thread);
