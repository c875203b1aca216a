#include "Traffic.h"

#include <algorithm>
#include <chrono>

namespace forumsim {

namespace {

// Waits are cut in slices so that a new rate takes effect soon.
constexpr int64_t SLICE_MS = 50;

}  // namespace

void Traffic::Start(double perMinute) {
    Stop();
    m_rate.store(perMinute);
    m_sleeper.Reset();
    m_thread = std::thread([this] { Run(); });
}

void Traffic::Stop() {
    m_sleeper.Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void Traffic::Run() {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now();
    bool waiting = false;
    while (!m_sleeper.Stopping()) {
        double rate = m_rate.load();
        if (rate <= 0) {
            waiting = false;
            if (!m_sleeper.SleepMs(SLICE_MS))
                return;
            continue;
        }
        auto interval = std::chrono::microseconds(static_cast<int64_t>(60e6 / rate));
        if (!waiting) {
            due = Clock::now() + interval;
            waiting = true;
        }
        auto now = Clock::now();
        if (now < due) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
            if (!m_sleeper.SleepMs(std::min<int64_t>(std::max<int64_t>(left, 1), SLICE_MS)))
                return;
            continue;
        }
        m_producer();
        due += interval;
        // After a long stall, do not try to catch up with a burst.
        if (due < Clock::now() - interval * 4)
            due = Clock::now() + interval;
    }
}

}  // namespace forumsim
