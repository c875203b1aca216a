/*
 * Judges stored items again with a given set of rules and reports how the outcome differs from the
 * recorded verdicts. Items are read from the database in order and gathered into slices; worker
 * threads each judge a share of a slice, and the calling thread then tallies the outcomes. Workers
 * share no rule state and write to separate places, so the tally needs no lock as long as it
 * starts after they have joined. The rules passed in must stay alive throughout, as judges and
 * tally hold references into them.
 */
#include <history/HistoryReplay.h>

#include <history/HistoryDatabase.h>

#include <core/KVNCoreConfig.h>
#include <core/KeywordPrefilter.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Items are judged a slice at a time: a long history never sits in memory
// whole, and cancelling takes effect between slices.
constexpr size_t SLICE = 16384;
// Bounds the automatic choice of workers; a number the caller gives is not capped.
constexpr int MOST_WORKERS = 8;

// One worker's rules: conditions keep state of their own while they match
// (the core listeners match under one lock), so every worker judges with
// its own copy, and its own prefilter over them.
class ReplayJudge {
public:
    // The rule lists are copied into this judge's own configuration, but the trusted threads are
    // only referred to: they are read and never changed, so the workers can share them.
    explicit ReplayJudge(const HistoryReplayRules& rules) : m_config("Replay"), m_trustedThreads(rules.trustedThreads)
    {
        *m_config.m_trustedRules = rules.trustedRules;
        *m_config.m_illegalRules = rules.illegalRules;
    }

    // The index of the illegal rule that catches the item; -1 for none.
    int Judge(const TBObject& object)
    {
        // A trusted thread exempts the posts and sub-posts in it, while the thread item itself is
        // still judged by the rules.
        if (object.objectType != TBObject::THREAD_OBJECT && m_trustedThreads.count(object.tid) != 0)
            return -1;
        switch (object.objectType) {
        case TBObject::THREAD_OBJECT:
            return JudgeItem(static_cast<const ThreadInfo&>(object));
        case TBObject::POST_OBJECT:
            return JudgeItem(static_cast<const PostInfo&>(object));
        case TBObject::LZL_OBJECT:
            return JudgeItem(static_cast<const LzlInfo&>(object));
        }
        return -1;
    }

private:
    // Trusted rules first, then the first illegal rule, as the scan judges;
    // pos and length run on through the rules as the listeners pass them.
    template <class Item>
    int JudgeItem(const Item& item)
    {
        // Each judge locks its own configuration, so the workers do not wait for one another here.
        std::lock_guard<std::mutex> lock(m_config.m_optionsLock);
        CKeywordPrefilter::Pass pass = m_prefilter.Begin(m_config, item);
        int pos = 0;
        int length = 0;
        const std::vector<CRule>& trusted = *m_config.m_trustedRules;
        // The prefilter names the next rule worth trying from the given index on; an index at or
        // past the end finishes the loop.
        for (size_t i = pass.NextToTry(CKeywordPrefilter::TRUSTED_RULES, 0); i < trusted.size();
             i = pass.NextToTry(CKeywordPrefilter::TRUSTED_RULES, i + 1)) {
            if (trusted[i].Match(item, pos, length))
                return -1;
        }
        const std::vector<CIllegalRule>& illegal = *m_config.m_illegalRules;
        for (size_t i = pass.NextToTry(CKeywordPrefilter::ILLEGAL_RULES, 0); i < illegal.size();
             i = pass.NextToTry(CKeywordPrefilter::ILLEGAL_RULES, i + 1)) {
            // The configuration's list is a copy in the same order, so the index also fits
            // rules.illegalRules, where Tally looks up the name.
            if (illegal[i].Match(item, pos, length))
                return int(i);
        }
        return -1;
    }

    CKVNCoreConfig m_config;
    CKeywordPrefilter m_prefilter;
    const std::set<QString>& m_trustedThreads;
};

class Tally {
public:
    Tally(const HistoryReplayRules& rules, HistoryReplayResult& result) : m_rules(rules), m_result(result) {}

    // Counts one item under its old and its new rule and keeps it if the outcome changed. An item
    // recorded under A and now caught by B adds one to A's before and one to B's after, and is
    // kept as DIFFERENT_RULE.
    void Add(HistoryItem&& item, int caughtBy)
    {
        ++m_result.judged;
        const QString before = item.verdict.flagged ? item.verdict.ruleName : QString();
        const QString after = caughtBy >= 0 ? m_rules.illegalRules[size_t(caughtBy)].m_name : QString();
        if (item.verdict.flagged) {
            ++m_result.flaggedBefore;
            ++Delta(before).before;
        }
        if (caughtBy >= 0) {
            ++m_result.flaggedAfter;
            ++Delta(after).after;
        }
        const bool flaggedBefore = item.verdict.flagged;
        const bool flaggedAfter = caughtBy >= 0;
        // Rules are compared by name: a renamed rule shows up as a different one, while another
        // rule of the same name does not.
        if (flaggedBefore == flaggedAfter && before == after)
            return;
        HistoryReplayChange change;
        change.kind = !flaggedBefore  ? HistoryReplayChange::NEWLY_FLAGGED
                      : !flaggedAfter ? HistoryReplayChange::NO_LONGER_FLAGGED
                                      : HistoryReplayChange::DIFFERENT_RULE;
        change.item = std::move(item);
        change.newRule = after;
        m_result.changes.push_back(std::move(change));
    }

    // Moves the deltas out in order of name, so it is called once, after the last item. A rule
    // that caught nothing before or after has no entry.
    void Finish()
    {
        for (auto& [name, delta] : m_deltas)
            m_result.rules.push_back(std::move(delta));
    }

private:
    HistoryRuleDelta& Delta(const QString& name)
    {
        HistoryRuleDelta& delta = m_deltas[name];
        delta.ruleName = name;
        return delta;
    }

    const HistoryReplayRules& m_rules;
    HistoryReplayResult& m_result;
    std::map<QString, HistoryRuleDelta> m_deltas;
};

}  // namespace

HistoryReplayResult ReplayHistory(const CHistoryDatabase& database, const HistoryReplayRules& rules,
                                  std::optional<int64_t> since, std::optional<int64_t> until,
                                  const std::atomic<bool>* cancel, const std::function<void(int64_t)>& progress,
                                  int workers)
{
    HistoryReplayResult result;
    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that one
    // worker, and turns 16 into 8.
    if (workers <= 0)
        workers = int(std::clamp(std::thread::hardware_concurrency(), 1U, unsigned(MOST_WORKERS)));
    std::vector<std::unique_ptr<ReplayJudge>> judges;
    for (int i = 0; i < workers; ++i)
        judges.push_back(std::make_unique<ReplayJudge>(rules));
    Tally tally(rules, result);

    std::vector<HistoryItem> slice;
    std::vector<int> caughtBy;
    const auto judgeSlice = [&] {
        caughtBy.assign(slice.size(), -1);
        // Rounded up so that the shares cover the slice: 10 items among 4 workers give shares of
        // 3, 3, 3 and 1.
        const size_t share = (slice.size() + size_t(workers) - 1) / size_t(workers);
        std::vector<std::thread> pool;
        const auto work = [&](size_t worker) {
            const size_t end = std::min(slice.size(), (worker + 1) * share);
            for (size_t i = worker * share; i < end; ++i)
                caughtBy[i] = judges[worker]->Judge(*slice[i].object);
        };
        // The calling thread takes share 0 itself. Workers whose share would begin past the end
        // are not started: 5 items among 4 workers make shares of 2, and worker 3 would begin at
        // 6.
        for (size_t worker = 1; worker < size_t(workers) && worker * share < slice.size(); ++worker)
            pool.emplace_back(work, worker);
        work(0);
        for (std::thread& thread : pool)
            thread.join();
        // Tallied in slice order, so the changes come out in the order the items were read,
        // however the threads ran.
        for (size_t i = 0; i < slice.size(); ++i)
            tally.Add(std::move(slice[i]), caughtBy[i]);
        slice.clear();
        if (progress)
            progress(result.judged);
    };

    database.ForEachItem(since, until, [&](HistoryItem&& item) {
        // Looked at before each item is taken in; a slice already being judged is finished first.
        // Items gathered but not yet judged are then dropped, and the result covers the slices
        // completed.
        if (cancel && *cancel) {
            result.cancelled = true;
            return false;
        }
        slice.push_back(std::move(item));
        if (slice.size() >= SLICE)
            judgeSlice();
        return true;
    });
    // The last, partly filled slice: of 20000 items, 16384 were judged during the reading and 3616
    // are left for here.
    if (!result.cancelled && !slice.empty())
        judgeSlice();
    tally.Finish();
    return result;
}
