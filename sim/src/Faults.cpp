/*
 * Holds the fault settings as immutable snapshots, derives each request's delay and silence from
 * the seed and its number, and offers waits that can be cut short. Set swaps the pointer under the
 * mutex, so a request keeps the snapshot it took while later ones see the new settings. The
 * constructor goes through Set, so the pointer is never null.
 */
#include "Faults.h"

#include "Random.h"

#include <algorithm>
#include <chrono>

namespace forumsim {

FaultControl::FaultControl(uint64_t seed, FaultSettings settings) : m_seed(seed) { Set(std::move(settings)); }

std::shared_ptr<const FaultSettings> FaultControl::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void FaultControl::Set(FaultSettings settings) {
    auto snapshot = std::make_shared<const FaultSettings>(std::move(settings));
    std::lock_guard lock(m_mutex);
    // Each Set restarts the countdown, even when the forced code is unchanged.
    m_forcedLeft = snapshot->forcedModerationCount;
    m_settings = std::move(snapshot);
}

bool FaultControl::Applies(const FaultSettings& faults, const std::string& endpoint) {
    if (faults.endpoints.empty())
        return true;
    for (const std::string& e : faults.endpoints) {
        // A trailing dot makes the entry a prefix: "a." covers "a.b", while "a" covers only "a".
        bool prefix = !e.empty() && e.back() == '.';
        if (prefix ? endpoint.compare(0, e.size(), e) == 0 : endpoint == e)
            return true;
    }
    return false;
}

int FaultControl::DelayMs(const FaultSettings& faults, uint64_t seq) const {
    if (faults.latencyMs <= 0 && faults.jitterMs <= 0)
        return 0;
    // The remainder of jitterMs + 1 includes both ends: 50 gives 0 to 50. The same seed and number
    // repeat the same delay.
    int jitter = faults.jitterMs > 0 ? static_cast<int>(Hash64(m_seed, seq, 0x1A7) % static_cast<uint64_t>(faults.jitterMs + 1)) : 0;
    return std::max(0, faults.latencyMs) + jitter;
}

bool FaultControl::Unanswered(const FaultSettings& faults, uint64_t seq) const {
    return faults.noAnswerShare > 0 && UnitFromHash(Hash64(m_seed, seq, 0x40A)) < faults.noAnswerShare;
}

std::string FaultControl::TakeForcedCode() {
    std::lock_guard lock(m_mutex);
    if (m_settings->forcedModerationCode.empty() || m_forcedLeft == 0)
        return {};
    // A negative count is never lowered, so the code stays in force until the next Set.
    if (m_forcedLeft > 0)
        --m_forcedLeft;
    return m_settings->forcedModerationCode;
}

bool Sleeper::SleepMs(int64_t ms) {
    std::unique_lock lock(m_mutex);
    if (ms <= 0)
        return !m_stop;
    // The predicate is tested before waiting and after each wake-up, so an earlier Stop ends the
    // wait at once and a spurious wake-up does not.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void Sleeper::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

void Sleeper::Reset() {
    std::lock_guard lock(m_mutex);
    m_stop = false;
}

bool Sleeper::Stopping() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

}  // namespace forumsim
