#include <history/HistoryRecorder.h>

#include "HistoryItemRow.h"

#include <core/CoreEvents.h>
#include <core/Operation.h>
#include <core/RuleDryRun.h>

#include <QDateTime>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

struct CHistoryRecorder::Intake {
    explicit Intake(size_t batchRecords) : batchRecords(batchRecords) {}

    std::mutex lock;
    std::condition_variable wake;     // a record arrived, a flush or the end was asked
    std::condition_variable written;  // a batch was written
    const size_t batchRecords;
    std::vector<HistoryRecord> pending;
    std::chrono::steady_clock::time_point firstPendingAt;
    uint64_t flushUpTo = 0;
    bool stopping = false;
    Counters counters;

    // Posts and sub-posts do not name their thread's title: it is taken from
    // the thread as it is judged or fetched. Forgotten wholesale once large;
    // the next fetch of a thread names it again.
    std::mutex titlesLock;
    std::map<QString, QString> titles;

    void Add(HistoryRecord&& record)
    {
        // On the thread that hands it in: the scan's workers share the work,
        // and the writer is left with the writing.
        EncodeHistoryRecord(record);
        std::lock_guard<std::mutex> guard(lock);
        if (pending.empty())
            firstPendingAt = std::chrono::steady_clock::now();
        pending.push_back(std::move(record));
        ++counters.received;
        // The writer wakes by itself when the first record's delay is up: it
        // is told of the first record, and of a full batch, and of nothing between.
        if (pending.size() == 1 || pending.size() == batchRecords)
            wake.notify_one();
    }

    void RememberTitle(const ThreadInfo& thread)
    {
        static constexpr size_t MOST_TITLES = 20000;
        std::lock_guard<std::mutex> guard(titlesLock);
        if (titles.size() >= MOST_TITLES)
            titles.clear();
        titles[thread.tid] = thread.title;
    }

    QString TitleOf(const TBObject& object)
    {
        if (object.objectType == TBObject::THREAD_OBJECT)
            return static_cast<const ThreadInfo&>(object).title;
        std::lock_guard<std::mutex> guard(titlesLock);
        const auto found = titles.find(object.tid);
        return found == titles.end() ? QString() : found->second;
    }
};

namespace {

int64_t SystemNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A copy for the writer, without the page source it was read from: the
// rules never see that, and it is the largest part of an item.
template <class Item>
std::shared_ptr<const TBObject> Keep(const Item& item)
{
    auto copy = std::make_shared<Item>(item);
    copy->rawSource.clear();
    return copy;
}

std::shared_ptr<const TBObject> KeepObject(const TBObject& object)
{
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        return Keep(static_cast<const ThreadInfo&>(object));
    case TBObject::POST_OBJECT:
        return Keep(static_cast<const PostInfo&>(object));
    case TBObject::LZL_OBJECT:
        return Keep(static_cast<const LzlInfo&>(object));
    }
    return nullptr;
}

// What a record about an operation keeps of it; false for one without an item.
template <class Record>
bool About(const Operation& op, Record& record)
{
    if (!op.object)
        return false;
    record.object = KeepObject(*op.object);
    record.threadTitle = op.title;
    record.message = op.message;
    return true;
}

}  // namespace

CHistoryRecorder::CHistoryRecorder(Settings settings)
    : m_settings([&settings] {
          if (!settings.now)
              settings.now = SystemNow;
          return std::move(settings);
      }()),
      m_intake(std::make_shared<Intake>(m_settings.batchRecords))
{
    m_database = CHistoryDatabase::Open(m_settings.path, m_settings.forum, &m_openReport);
    if (!m_database)
        return;
    m_writer = std::thread([this] { WriterThread(); });
    Subscribe();
}

CHistoryRecorder::~CHistoryRecorder()
{
    for (auto remove = m_unsubscribe.rbegin(); remove != m_unsubscribe.rend(); ++remove)
        (*remove)();
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_intake->lock);
        m_intake->stopping = true;
        m_intake->wake.notify_all();
    }
    m_writer.join();
}

void CHistoryRecorder::Add(HistoryRecord&& record)
{
    if (m_database)
        m_intake->Add(std::move(record));
}

void CHistoryRecorder::Flush()
{
    if (!m_database)
        return;
    std::unique_lock<std::mutex> guard(m_intake->lock);
    const uint64_t target = m_intake->counters.received;
    m_intake->flushUpTo = std::max(m_intake->flushUpTo, target);
    m_intake->wake.notify_all();
    m_intake->written.wait(guard, [this, target] {
        const Counters& counters = m_intake->counters;
        return counters.written + counters.lost >= target;
    });
}

CHistoryRecorder::Counters CHistoryRecorder::Count() const
{
    std::lock_guard<std::mutex> guard(m_intake->lock);
    return m_intake->counters;
}

void CHistoryRecorder::Subscribe()
{
    const std::shared_ptr<Intake> intake = m_intake;
    const std::function<int64_t()> now = m_settings.now;
    const auto add = [this](auto& event, auto listener) {
        const int id = event.AddListener(std::move(listener));
        m_unsubscribe.push_back([&event, id] { event.DeleteListener(id); });
    };

    const auto judged = [intake, now](const TBObject& item, int result, const QString& message, int force, int pos,
                                      int length) {
        HistoryJudged record;
        record.object = KeepObject(item);
        record.threadTitle = intake->TitleOf(item);
        HistoryVerdict& verdict = record.verdict;
        verdict.flagged = result != 0;
        verdict.judgedAt = now();
        if (verdict.flagged) {
            verdict.message = message;
            verdict.ruleName = RuleNameOfMessage(message);
            verdict.forceToConfirm = force != 0;
            verdict.pos = pos;
            verdict.length = length;
            if (length > 0)
                verdict.matchedText = DryRunCatch::ConfirmText(item).mid(pos, length);
        }
        intake->Add(std::move(record));
    };
    add(g_checkThreadIllegalEvent,
        [intake, judged](const ThreadInfo& thread, int& result, QString& message, int& force, int& pos, int& length) {
            intake->RememberTitle(thread);
            judged(thread, result, message, force, pos, length);
        });
    add(g_checkPostIllegalEvent,
        [judged](const PostInfo& post, int& result, QString& message, int& force, int& pos, int& length) {
            judged(post, result, message, force, pos, length);
        });
    add(g_checkLzlIllegalEvent,
        [judged](const LzlInfo& lzl, int& result, QString& message, int& force, int& pos, int& length) {
            judged(lzl, result, message, force, pos, length);
        });
    add(g_preScanThreadEvent, [intake](int, const ThreadInfo& thread, int&) { intake->RememberTitle(thread); });

    // The settled answer, which a batch answer gives without asking anyone.
    add(g_postConfirmEvent, [intake, now](const Operation& op, int result) {
        if (HistoryAnswered record; About(op, record)) {
            record.answer = HistoryAnswer(std::clamp(result, 0, 2));
            record.time = now();
            intake->Add(std::move(record));
        }
    });
    const auto requested = [intake, now](HistoryAction action) {
        return [intake, now, action](const Operation& op, int succeeded) {
            if (HistoryRequested record; About(op, record)) {
                record.operation = HistoryOperation{action, succeeded != 0, now()};
                intake->Add(std::move(record));
            }
        };
    };
    add(g_postDeleteEvent, requested(HistoryAction::DELETE));
    add(g_postBanEvent, requested(HistoryAction::BAN));
    add(g_postDefriendEvent, requested(HistoryAction::BLACKLIST));

    add(g_scanOnceStartEvent, [intake, now](int&) { intake->Add(HistoryPass{true, now()}); });
    add(g_scanOnceEndEvent, [intake, now] { intake->Add(HistoryPass{false, now()}); });
}

void CHistoryRecorder::WriteBatch(std::vector<HistoryRecord>& batch)
{
    const bool written = m_database->Write(batch);
    std::lock_guard<std::mutex> guard(m_intake->lock);
    Counters& counters = m_intake->counters;
    (written ? counters.written : counters.lost) += batch.size();
    ++counters.batches;
    batch.clear();
    m_intake->written.notify_all();
}

void CHistoryRecorder::WriterThread()
{
    using Clock = std::chrono::steady_clock;
    Intake& intake = *m_intake;
    Clock::time_point nextPrune = Clock::now();
    std::vector<HistoryRecord> batch;
    std::unique_lock<std::mutex> guard(intake.lock);
    for (;;) {
        if (Clock::now() >= nextPrune) {
            guard.unlock();
            m_database->Prune(m_settings.retention, m_settings.now());
            nextPrune = Clock::now() + m_settings.pruneEvery;
            guard.lock();
            ++intake.counters.prunes;
        }
        const auto due = [&] {
            if (intake.pending.empty())
                return intake.stopping;
            return intake.stopping || intake.pending.size() >= m_settings.batchRecords
                   || intake.flushUpTo > intake.counters.written + intake.counters.lost
                   || Clock::now() >= intake.firstPendingAt + m_settings.batchDelay;
        };
        if (!due()) {
            const Clock::time_point wakeAt =
                intake.pending.empty() ? nextPrune : std::min(nextPrune, intake.firstPendingAt + m_settings.batchDelay);
            // Woken by the first record, the time to wake is worked out anew:
            // waiting on for the wake-up of an empty queue would keep the
            // batch until the next pruning.
            intake.wake.wait_until(guard, wakeAt);
            continue;
        }
        if (intake.pending.empty()) {
            if (intake.stopping)
                return;
            continue;
        }
        batch.swap(intake.pending);
        guard.unlock();
        WriteBatch(batch);
        guard.lock();
    }
}
