#pragma once
// What another set of rules would have made of the stored history: every
// stored item is judged again as the core listeners judge (the trusted
// rules first, then the first illegal rule that matches; posts and sub-posts
// of trusted threads are not judged at all), and the result is set against
// the verdict that was stored.
//
// Nothing is acted on, no event is fired, and the rules given are not
// touched (their trigger counts stay as they are).

#include <history/HistoryTypes.h>

#include <core/Rule.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class CHistoryDatabase;

struct HistoryReplayRules {
    std::vector<CRule> trustedRules;
    std::vector<CIllegalRule> illegalRules;
    std::set<QString> trustedThreads;
};

struct HistoryReplayChange {
    enum Kind {
        NEWLY_FLAGGED = 0,
        NO_LONGER_FLAGGED = 1,
        DIFFERENT_RULE = 2,
    };
    Kind kind = NEWLY_FLAGGED;
    HistoryItem item;  // with the stored verdict
    QString newRule;   // empty when no longer flagged
};

struct HistoryRuleDelta {
    QString ruleName;
    int64_t before = 0;  // hits stored
    int64_t after = 0;   // hits with the rules given
};

struct HistoryReplayResult {
    int64_t judged = 0;
    int64_t flaggedBefore = 0;
    int64_t flaggedAfter = 0;
    // In the order of the items (oldest first).
    std::vector<HistoryReplayChange> changes;
    // Every rule with hits before or after, by name; unchanged ones too.
    std::vector<HistoryRuleDelta> rules;
    bool cancelled = false;
};

// Judges the items of database judged in the span with rules. Reads on the
// calling thread and judges on up to workers threads (joined before it
// returns). progress(done) is called now and then from the calling thread.
HistoryReplayResult ReplayHistory(const CHistoryDatabase& database, const HistoryReplayRules& rules,
                                  std::optional<int64_t> since, std::optional<int64_t> until,
                                  const std::atomic<bool>* cancel = nullptr,
                                  const std::function<void(int64_t done)>& progress = {}, int workers = 0);
