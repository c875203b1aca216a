#include <helper/ThreadHelper.h>

#include <helper/PlatformHooks.h>

#include <algorithm>
#include <chrono>
#include <utility>

void Delay(uint32_t ms)
{
    if (ms == 0) {
        return;
    }
    // Slices of 1 ms keep the window thread responsive while it waits; the
    // steady clock makes the total right however long each pump takes.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        PumpEvents();
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            return;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(1)));
    }
}

void DoEvents()
{
    PumpEvents();
}

bool CoInitializeHelper()
{
    return true;
}

void CoUninitializeHelper()
{
}

TrackedThread::TrackedThread(std::function<void()> body)
    : m_finished(std::make_shared<std::atomic<bool>>(false))
{
    // The flag is shared, not a member, so that a moved TrackedThread still
    // sees the thread it took over finish.
    m_thread = std::thread([finished = m_finished, body = std::move(body)] {
        body();
        finished->store(true);
    });
}

TrackedThread& TrackedThread::operator=(TrackedThread&& other) noexcept
{
    if (this != &other) {
        join();
        m_thread = std::move(other.m_thread);
        m_finished = std::move(other.m_finished);
    }
    return *this;
}

TrackedThread::~TrackedThread()
{
    join();
}

void TrackedThread::join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool IsThreadRunning(const TrackedThread& thread)
{
    return thread.joinable() && !thread.finished();
}
