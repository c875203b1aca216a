#pragma once
// The faults in force, read once per request as a snapshot, and the waits
// they cause, which a stopping server cuts short.

#include <forumsim/Settings.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace forumsim {

class FaultControl {
public:
    explicit FaultControl(uint64_t seed, FaultSettings settings);

    std::shared_ptr<const FaultSettings> Snapshot() const;
    void Set(FaultSettings settings);

    // Whether latency, no-answer and malformed records apply to an endpoint.
    static bool Applies(const FaultSettings& faults, const std::string& endpoint);
    // Milliseconds this request waits before its answer.
    int DelayMs(const FaultSettings& faults, uint64_t seq) const;
    bool Unanswered(const FaultSettings& faults, uint64_t seq) const;
    // The forced moderation code for this request, counting it down; empty
    // when none is in force.
    std::string TakeForcedCode();

private:
    uint64_t m_seed;
    mutable std::mutex m_mutex;
    std::shared_ptr<const FaultSettings> m_settings;
    int m_forcedLeft = -1;
};

// Sleeps that end early once Stop is called.
class Sleeper {
public:
    // False when the wait was cut short by Stop.
    bool SleepMs(int64_t ms);
    void Stop();
    void Reset();
    bool Stopping() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

}  // namespace forumsim
