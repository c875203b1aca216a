#pragma once
// Times scan passes by the scan's own pass-start and pass-end events, for the
// benchmarks that measure a pass.

#include <core/CoreEvents.h>
#include <core/KVNScan.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace bench {

// Times passes by their start and end events.
class PassClock {
public:
    PassClock()
        : m_start(g_scanOnceStartEvent.AddListener([this](int&) { Mark(m_started); })),
          m_end(g_scanOnceEndEvent.AddListener([this] { Mark(m_ended); }))
    {
    }
    ~PassClock()
    {
        g_scanOnceStartEvent.DeleteListener(m_start);
        g_scanOnceEndEvent.DeleteListener(m_end);
    }

    // Runs a scan until its first pass ends and returns that pass's length.
    double OnePass(CKVNScan& scan)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_started = m_ended = {};
        }
        scan.StartScan(QStringLiteral("1"));
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_ended != Time{}; }))
            throw std::runtime_error("the pass did not end");
        const double seconds = std::chrono::duration<double>(m_ended - m_started).count();
        lock.unlock();
        Stop(scan);
        return seconds;
    }

    // Runs a scan until its first pass ends; the scan goes on waiting.
    void FirstPass(CKVNScan& scan)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ended = {};
        }
        scan.StartScan(QStringLiteral("1"));
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_ended != Time{}; }))
            throw std::runtime_error("the pass did not end");
    }

    static void Stop(CKVNScan& scan)
    {
        scan.StopScan();
        while (scan.IsScanning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    using Time = std::chrono::steady_clock::time_point;

    void Mark(Time& moment)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        moment = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    Time m_started{};
    Time m_ended{};
    int m_start;
    int m_end;
};

}  // namespace bench
