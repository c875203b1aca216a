// The operation engine's threads and queues, and the confirmation step.

#include <core/KVNOperate.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNCoreConfig.h>
#include <core/UserCache.h>

#include <helper/ThreadHelper.h>

template class Singleton<CKVNOperate>;

namespace {

constexpr int STALE_REPLY_COUNT = -1;

// With nothing to do, an operation is dropped before anyone is asked.
bool AnyAction(const CoreOptionValues& options)
{
    return options.deleteItems || options.banID || options.defriend;
}

bool NeedsConfirmation(const CoreOptionValues& options, const Operation& op)
{
    return options.confirm || op.forceToConfirm;
}

// The user declined: remember the item in the saved ignore sets, so that it
// is not judged again once the cache is reloaded.
void Ignore(const Operation& op)
{
    const TBObject& object = *op.object;
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        g_pUserCache->m_ignoredTID.Insert(ItemIdValue(object.tid));
        break;
    case TBObject::POST_OBJECT:
        g_pUserCache->m_ignoredPID.Insert(ItemIdValue(static_cast<const PostInfo&>(object).pid));
        break;
    case TBObject::LZL_OBJECT:
        g_pUserCache->m_ignoredLZLID.Insert(ItemIdValue(static_cast<const LzlInfo&>(object).commentId));
        break;
    }
    CoreLog(QStringLiteral("<font color=green>忽略 </font>") + ThreadLinkHtml(object.tid, op.title)
            + ItemTailHtml(object));
}

}  // namespace

CKVNOperate::CKVNOperate()
{
    m_operateThread = std::make_unique<std::thread>([this] { OperateThread(); });
    m_confirmThread = std::make_unique<std::thread>([this] { ConfirmThread(); });
}

CKVNOperate::~CKVNOperate()
{
    m_operateQueue.Stop();
    m_confirmQueue.Stop();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_destroying = true;
    }
    m_pauseCond.notify_all();
    m_operateThread->join();
    m_confirmThread->join();
}

void CKVNOperate::AddConfirm(Operation&& op)
{
    const CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (config && !NeedsConfirmation(config->Snapshot(), op)) {
        Received();
        m_operateQueue.Push(std::move(op));
        return;
    }
    // Ticket and place in the queue in one step: tickets then grow in queue
    // order, which the batch answers rely on.
    std::lock_guard<std::mutex> lock(m_stateLock);
    ++m_unfinished;
    m_confirmQueue.Push(QueuedConfirmation{++m_lastTicket, std::move(op)});
}

void CKVNOperate::AddOperation(Operation&& op)
{
    Received();
    m_operateQueue.Push(std::move(op));
}

bool CKVNOperate::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_stateLock);
    const auto idle = [this] { return m_unfinished == 0; };
    const Clock::time_point now = Clock::now();
    // A limit beyond the clock's range is no limit; adding it would overflow.
    if (timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
        m_idleCond.wait(lock, idle);
        return true;
    }
    return m_idleCond.wait_until(lock, now + timeout, idle);
}

void CKVNOperate::Received()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    ++m_unfinished;
}

void CKVNOperate::Finished()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (--m_unfinished == 0)
        m_idleCond.notify_all();
}

void CKVNOperate::StopOperations()
{
    m_requestStop.Stop();
    // Taken once the switch is thrown, so that a pause between its test of
    // the switch and its wait cannot miss the wake-up.
    { std::lock_guard<std::mutex> lock(m_stateLock); }
    m_pauseCond.notify_all();
    // Nor a wait for an operation to be tried again.
    m_operateQueue.Interrupt();
}

void CKVNOperate::ResumeOperations()
{
    m_requestStop.Reset();
}

void CKVNOperate::SetPauser(Pauser pauser)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_pauser = std::move(pauser);
}

void CKVNOperate::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_clock = std::move(clock);
}

std::chrono::steady_clock::time_point CKVNOperate::Now()
{
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        clock = m_clock;
    }
    return clock ? clock() : std::chrono::steady_clock::now();
}

void CKVNOperate::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    if (m_pauser) {
        const Pauser pauser = m_pauser;
        lock.unlock();
        pauser(duration);
        return;
    }
    m_pauseCond.wait_for(lock, duration, [this] { return m_destroying || Stopping(); });
}

CKVNOperate::WaitingQuestions CKVNOperate::Waiting(const OperationFilter& which)
{
    WaitingQuestions waiting;
    // Taken before the state lock: the options lock is never waited for under it.
    const CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (!config)
        return waiting;
    const CoreOptionValues options = config->Snapshot();
    std::lock_guard<std::mutex> lock(m_stateLock);
    waiting.upTo = m_lastTicket;
    m_confirmQueue.ForEach([&](const QueuedConfirmation& entry) {
        if (!StandingAnswerLocked(entry) && WouldAskLocked(options, entry.op) && (!which || which(entry.op)))
            ++waiting.count;
    });
    return waiting;
}

void CKVNOperate::AnswerWaiting(int result, uint64_t upTo, OperationFilter which)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_standingAnswers.push_back(StandingAnswer{result, upTo, std::move(which)});
}

std::optional<int> CKVNOperate::StandingAnswerLocked(const QueuedConfirmation& entry) const
{
    for (const StandingAnswer& answer : m_standingAnswers) {
        if (entry.ticket <= answer.upTo && (!answer.which || answer.which(entry.op)))
            return answer.result;
    }
    return std::nullopt;
}

std::optional<int> CKVNOperate::TakeStandingAnswer(const QueuedConfirmation& entry)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    const std::optional<int> answer = StandingAnswerLocked(entry);
    // Later entries have later tickets: an answer whose moment has passed
    // covers none of them.
    std::erase_if(m_standingAnswers, [&](const StandingAnswer& standing) { return standing.upTo <= entry.ticket; });
    return answer;
}

bool CKVNOperate::WouldAskLocked(const CoreOptionValues& options, const Operation& op) const
{
    return g_pUserCache && op.object && AnyAction(options) && NeedsConfirmation(options, op)
           && !IsDeadLocked(*op.object);
}

bool CKVNOperate::IsDeadLocked(const TBObject& object) const
{
    const int64_t tid = ItemIdValue(object.tid);
    if (g_pUserCache && g_pUserCache->m_deletedTID.Contains(tid))
        return true;
    return object.objectType == TBObject::LZL_OBJECT
           && m_deletedFloors.count({tid, static_cast<const LzlInfo&>(object).floor}) != 0;
}

bool CKVNOperate::IsDead(const TBObject& object)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return IsDeadLocked(object);
}

void CKVNOperate::ConfirmThread()
{
    if (!CoInitializeHelper())
        return;
    const CRequestStop::Scope requests(m_requestStop);
    for (;;) {
        QueuedConfirmation entry;
        const int popped = m_confirmQueue.Pop(entry);
        if (popped == BlockingQueue<QueuedConfirmation>::POP_STOPPED)
            break;
        if (popped == BlockingQueue<QueuedConfirmation>::POP_EMPTY)
            continue;
        if (!Confirm(entry.op, TakeStandingAnswer(entry))) {
            Finished();
            continue;
        }
        // Still unfinished: it goes on to the operation thread.
        m_operateQueue.Push(std::move(entry.op));
    }
    CoUninitializeHelper();
}

bool CKVNOperate::Confirm(const Operation& op, std::optional<int> answered)
{
    // The options may have changed since the item was queued.
    const CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (!config || !g_pUserCache || !op.object || Stopping())
        return false;
    const CoreOptionValues options = config->Snapshot();
    if (!AnyAction(options))
        return false;
    // Its thread or its floor went while it waited: there is nothing left to
    // ask about, and no verdict to record.
    if (IsDead(*op.object))
        return false;
    if (NeedsConfirmation(options, op)) {
        int result = CONFIRM_ACCEPTED;
        if (answered)
            result = *answered;
        else
            g_comfirmEvent(op, result);
        g_postConfirmEvent(op, result);
        if (result == CONFIRM_DECLINED) {
            Ignore(op);
            return false;
        }
        if (result == CONFIRM_UNANSWERED)
            return false;
    }
    return true;
}

void CKVNOperate::OperateThread()
{
    if (!CoInitializeHelper())
        return;
    const CRequestStop::Scope requests(m_requestStop);
    for (;;) {
        PendingOperation next;
        const int popped = NextOperation(next);
        if (popped == BlockingQueue<Operation>::POP_STOPPED)
            break;
        if (popped == BlockingQueue<Operation>::POP_EMPTY)
            continue;
        const bool again = next.op.object && Operate(next.op, next.progress);
        PauseAfterRefusal(next.progress);
        if (again) {
            // Still unfinished: it waits for its turn.
            const auto due = next.progress.due;
            m_retries.emplace(due, std::move(next));
            continue;
        }
        Finished();
    }
    DropRetries();
    CoUninitializeHelper();
}

int CKVNOperate::NextOperation(PendingOperation& next)
{
    // A stopped queue is the engine's end: what waits to be tried again goes
    // unperformed like everything still queued, even when its time has come.
    if (Stopping() || m_operateQueue.Stopped())
        DropRetries();
    if (m_retries.empty())
        return m_operateQueue.Pop(next.op);
    const auto first = m_retries.begin();
    const auto now = Now();
    if (first->first <= now) {
        next = std::move(first->second);
        m_retries.erase(first);
        return BlockingQueue<Operation>::POP_ITEM;
    }
    // Rounded up: woken a little early, the thread would only wait again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first->first - now);
    Pauser pauser;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // Only a clock of the test's own is moved on by its pauser.
        if (m_clock)
            pauser = m_pauser;
    }
    if (!pauser)
        return m_operateQueue.PopFor(next.op, wait, [this] { return Stopping(); });
    const int popped = m_operateQueue.TryPop(next.op);
    if (popped == BlockingQueue<Operation>::POP_EMPTY)
        pauser(wait);
    return popped;
}

void CKVNOperate::DropRetries()
{
    const size_t dropped = m_retries.size();
    m_retries.clear();
    for (size_t i = 0; i < dropped; ++i)
        Finished();
}

bool CKVNOperate::Operate(const Operation& op, Progress& progress)
{
    const CKVNCoreConfig* config = g_pKvnCoreConfig;
    if (!config || !g_pUserCache || !g_pTiebaOperate || Stopping())
        return false;
    const CoreOptionValues options = config->Snapshot();
    if (!AnyAction(options))
        return false;
    const QString author = AuthorKey(*op.object);
    if (!progress.begun) {
        int result = 1;
        g_preOperateEvent(op, result);
        if (!result)
            return false;
        progress.begun = true;
        // Every operation counts, whichever actions are on: the counts
        // decide when a ban or a blacklisting is due once the plan turns
        // them on. An author known by no key counts afresh each time and is
        // never taken for one banned already: an empty name would lump every
        // such author together.
        progress.count =
            author.isEmpty() ? 1 : g_pUserCache->m_trigCount.Update(author, [](int& value) { return ++value; });
    }

    // Always in this order: ban, blacklist, delete; none after a stop. A try
    // again starts with the step refused. A step refused for the last time
    // leaves a pause owed: it is taken before the next step goes out, not
    // right after the service said "too fast".
    if (progress.step <= BAN_STEP && options.banID && progress.count >= options.banTrigCount
        && (author.isEmpty() || !g_pUserCache->m_bannedUser.Contains(author)) && Ban(op, options, progress))
        return true;
    if (progress.step <= DEFRIEND_STEP && options.defriend && progress.count >= options.defriendTrigCount
        && (author.isEmpty() || !g_pUserCache->m_defriendedUser.Contains(author))) {
        PauseAfterRefusal(progress);
        if (!Stopping() && Defriend(op, options, progress))
            return true;
    }
    if (!options.deleteItems || IsDead(*op.object))
        return false;
    PauseAfterRefusal(progress);
    return !Stopping() && Delete(op, options, progress);
}

void CKVNOperate::RecordDeleted(const TBObject& object, bool wholeThread)
{
    const int64_t tid = ItemIdValue(object.tid);
    if (wholeThread) {
        g_pUserCache->m_deletedTID.Insert(tid);
        return;
    }
    // The thread now lists fewer replies than the scan remembers: one reply
    // more, from the same author (a flood's spammer), would bring back the
    // very count and last replier the scan compares, and that reply would
    // never be read. A count no thread lists has the thread read again (a
    // thread not read to its end yet has none, and is read whole as new).
    g_pUserCache->m_reply.Replace(tid, STALE_REPLY_COUNT);
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_lastDeletionIn[tid] = ++m_lastDeletion;
    if (object.objectType == TBObject::POST_OBJECT)
        m_deletedFloors.emplace(tid, static_cast<const PostInfo&>(object).floor);
}

uint64_t CKVNOperate::DeletionMark() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_lastDeletion;
}

bool CKVNOperate::DeletedInSince(int64_t tid, uint64_t mark) const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    const auto found = m_lastDeletionIn.find(tid);
    return found != m_lastDeletionIn.end() && found->second > mark;
}
