#pragma once
// The operation engine: carries out what the scan flagged. A confirmation
// thread asks the listeners of g_comfirmEvent (the confirm dialog) when the
// user must decide; an operation thread bans, blacklists and deletes through
// g_pTiebaOperate, one request after another, with a pause after each
// successful deletion. Every step is framed by its pre and post events and
// every result goes to the log, failures with a retry link.
//
// An operation the service refuses for going too fast, or leaves without an
// answer, goes back for a later try unless the plan's RetryRefusedOperations
// is off (KVNOperatePace.h says how long it waits and how the pause after a
// deletion follows the refusals). A try again resumes with the step refused:
// the author is not counted twice, nor banned again after a ban that went
// through. Each step has tries of its own, and a step refused for the last
// time leaves the pause before the next one. Only the last refusal of a step
// is told with its retry link.
//
// Only the moderator's own "否" ignores an item for good; a question nobody
// answered leaves no trace. Questions about items whose thread or floor was
// deleted while they waited are dropped unasked, and the moderator may
// answer the questions waiting at one moment all at once.

#include <core/BlockingQueue.h>
#include <core/KVNOperatePace.h>
#include <core/Operation.h>

#include <forumlink/Singleton.h>
#include <forumlink/TBObject.h>
#include <helper/RequestStop.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// What the listeners of g_comfirmEvent leave in its result (1 on entry).
enum ConfirmResult {
    // The moderator said "否": the item is ignored for good.
    CONFIRM_DECLINED = 0,
    CONFIRM_ACCEPTED = 1,
    // Nobody answered (the program closes, the session stops): the operation
    // is dropped without a verdict, neither carried out nor recorded, so the
    // next run judges the item again.
    CONFIRM_UNANSWERED = 2,
};

struct CoreOptionValues;

class CKVNOperate : public Singleton<CKVNOperate> {
    friend class Singleton<CKVNOperate>;

public:
    // Into the confirmation queue when the plan's Confirm option or the
    // operation's forceToConfirm asks for it, else straight to the
    // operation queue. The scan hands every new illegal item in here.
    void AddConfirm(Operation&& op);
    // Into the operation queue, without confirmation.
    void AddOperation(Operation&& op);

    // Blocks until the engine is idle: both queues empty and neither thread
    // dealing with an operation (a confirmation being asked and the pause
    // after a deletion count as work), or until the timeout has passed.
    // True once idle. Operations added while it waits are waited for too,
    // so callers stop their producers first (the scan) when they want an end.
    static constexpr std::chrono::milliseconds NO_TIME_LIMIT = std::chrono::milliseconds::max();
    bool WaitUntilIdle(std::chrono::milliseconds timeout = NO_TIME_LIMIT);

    // For a program that is stopping: the request in flight is aborted at
    // once, no further step of its operation is sent, a pause after a
    // deletion is cut short, the operations waiting to be tried again are
    // dropped, and every operation taken up from now on is dropped
    // unperformed (not recorded as declined, so that a later scan
    // judges its item again), until ResumeOperations. Any thread.
    void StopOperations();
    void ResumeOperations();

    // Deletions of posts and sub-posts, numbered in the order this engine
    // made them. The scan takes the mark before it reads the thread list:
    // a reply deleted in a thread after that has the reply count the list
    // gave already out of date, and the scan must not remember it.
    uint64_t DeletionMark() const;
    bool DeletedInSince(int64_t tid, uint64_t mark) const;

    using Pauser = std::function<void(std::chrono::milliseconds)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using OperationFilter = std::function<bool(const Operation&)>;

    // The questions waiting in the confirmation queue now that will be put
    // to the moderator (not those already answered in a batch, nor those to
    // be dropped unasked), counted among those `which` picks (all when
    // empty). upTo marks the moment, so that a batch answer acts on exactly
    // the questions counted, whatever arrived since.
    struct WaitingQuestions {
        size_t count = 0;
        uint64_t upTo = 0;
    };
    WaitingQuestions Waiting(const OperationFilter& which = {});
    // The moderator's answer (CONFIRM_ACCEPTED or CONFIRM_DECLINED) to every
    // question `which` picks among those waiting at upTo, each as if he had
    // answered it in its turn: the confirmation thread settles them in queue
    // order, unasked, after the question being asked now.
    void AnswerWaiting(int result, uint64_t upTo, OperationFilter which = {});

protected:
    // Starts the operation thread, then the confirmation thread. Protected
    // so that tests can run engines of their own beside the instance.
    CKVNOperate();
    // Stops both queues (whatever they still hold is dropped unperformed,
    // the operations waiting to be tried again too, due or not) and joins
    // the threads. An operation in progress is finished, but its pause after
    // a deletion is cut short: nothing is left to pace.
    ~CKVNOperate() override;

    // How the operation thread spends the pause after a deletion or a
    // refusal; empty restores the default, which sleeps until the time is up,
    // the engine is destroyed or the operations are stopped. Tests record
    // the pauses instead of waiting them out.
    void SetPauser(Pauser pauser);
    // When the operations to be tried again are due; empty: the steady
    // clock, and the thread waits for them as long as nothing else is queued
    // (a stop ends the wait). With a clock of its own that wait is spent
    // through the pauser too, which moves the clock on: tests run minutes of
    // refusals at once.
    void SetClock(Clock clock);

private:
    // A question in the confirmation queue; tickets grow in queue order.
    struct QueuedConfirmation {
        uint64_t ticket = 0;
        Operation op;
    };
    struct StandingAnswer {
        int result;
        uint64_t upTo;
        OperationFilter which;
    };
    // The steps of an operation, in the order they are made.
    enum OperateStep { BAN_STEP, DEFRIEND_STEP, DELETE_STEP };
    // How far an operation has come: a fresh one starts with the ban; one
    // refused resumes with the step refused, when it is due.
    struct Progress {
        // The step refused last.
        OperateStep step = BAN_STEP;
        // How often that step was refused: each step has tries of its own.
        int refusals = 0;
        // The first try was made: the author is counted and the listeners
        // of g_preOperateEvent have let it go.
        bool begun = false;
        // The author's trigger count, taken at the first try.
        int count = 0;
        std::chrono::steady_clock::time_point due;
        // Set by a refusal: the pause before the thread sends anything else,
        // the next step of the same operation included.
        std::chrono::milliseconds pauseAfter{0};
        // The post id a ban names, once looked up (empty when none could be
        // had): a ban tried again neither reads page 1 again nor reports the
        // missing id again.
        std::optional<QString> banPostId;
    };
    struct PendingOperation {
        Operation op;
        Progress progress;
    };

    void ConfirmThread();
    // Whether the operation goes on to be carried out: asks the listeners
    // of g_comfirmEvent when it must (unless a batch answer already covers
    // it), records a declined item as ignored.
    bool Confirm(const Operation& op, std::optional<int> answered);
    // Whether the operation would be put to the moderator as things stand
    // under these options. Under m_stateLock.
    bool WouldAskLocked(const CoreOptionValues& options, const Operation& op) const;
    // The batch answer covering entry, if any; forgets the answers no later
    // entry can fall under. Under m_stateLock.
    std::optional<int> StandingAnswerLocked(const QueuedConfirmation& entry) const;
    std::optional<int> TakeStandingAnswer(const QueuedConfirmation& entry);
    // The item stands in a thread or under a floor deleted since: nothing
    // is left to delete, nor to ask about.
    bool IsDead(const TBObject& object);
    bool IsDeadLocked(const TBObject& object) const;
    void RecordDeleted(const TBObject& object, bool wholeThread);
    void OperateThread();
    // The next operation to carry out: one due to be tried again first, else
    // the oldest queued, waiting for either. A BlockingQueue PopResult.
    int NextOperation(PendingOperation& next);
    // At a stop, the operations waiting to be tried again are dropped,
    // neither carried out nor recorded.
    void DropRetries();
    std::chrono::steady_clock::time_point Now();
    // Each try of an operation is made with one copy of the options, taken
    // as it starts: a plan applied meanwhile takes effect with the next.
    // True when the operation was refused and is to be tried again.
    bool Operate(const Operation& op, Progress& progress);
    // Each step: true when it was refused and is to be tried again.
    bool Ban(const Operation& op, const CoreOptionValues& options, Progress& progress);
    bool Defriend(const Operation& op, const CoreOptionValues& options, Progress& progress);
    bool Delete(const Operation& op, const CoreOptionValues& options, Progress& progress);
    // Whether the answer `code` to the step is a refusal to be tried again
    // later: then the progress says when, and the moderator is told once
    // per step ("操作太快，N秒后重试" after `subject`, N the wait until the try
    // again). Any refusal for speed, the last one too, slows the thread down
    // and has it pause before its next request.
    bool TryAgainLater(const QString& code, const QString& subject, OperateStep step, const CoreOptionValues& options,
                       Progress& progress);
    // The pause after a successful deletion.
    void PauseAfterDeletion(const CoreOptionValues& options);
    // The pause a refusal asked for, if it is still owed.
    void PauseAfterRefusal(Progress& progress);
    // The post id a ban names: empty when it cannot be had.
    QString BanPostId(const TBObject& object) const;
    void Pause(std::chrono::milliseconds duration);
    // Every operation handed in is counted until a thread is done with it:
    // dropped, declined, or carried out with its pause.
    void Received();
    void Finished();

    bool Stopping() const { return m_requestStop.IsStopped(); }

    // Both threads make their requests under it; StopOperations throws it.
    CRequestStop m_requestStop;

    BlockingQueue<QueuedConfirmation> m_confirmQueue;
    BlockingQueue<Operation> m_operateQueue;

    // Guards the pause, the engine's end, the count of what is unfinished,
    // the tickets, the batch answers and the deleted floors. Taken before a
    // queue's lock where both are held.
    mutable std::mutex m_stateLock;
    std::condition_variable m_pauseCond;  // the engine's end cuts a pause short
    std::condition_variable m_idleCond;   // the last unfinished operation is done
    bool m_destroying = false;
    Pauser m_pauser;
    Clock m_clock;
    // Queued, being confirmed or being carried out (or waiting to be tried
    // again).
    size_t m_unfinished = 0;
    uint64_t m_lastTicket = 0;
    std::vector<StandingAnswer> m_standingAnswers;
    // (thread id, floor) of the posts deleted: their sub-posts went with
    // them, and the service answers a deletion of one with "890".
    std::set<std::pair<int64_t, QString>> m_deletedFloors;
    // The number of the last deletion of a post or sub-post, overall and
    // by thread id (DeletionMark, DeletedInSince).
    uint64_t m_lastDeletion = 0;
    std::map<int64_t, uint64_t> m_lastDeletionIn;

    // The operation thread's own: the operations to be tried again, by the
    // time they are due (in the order they were refused among equals), and
    // the pace the refusals set.
    std::multimap<std::chrono::steady_clock::time_point, PendingOperation> m_retries;
    CKVNOperatePace m_pace;

    // Last: they start once everything above exists.
    std::unique_ptr<std::thread> m_operateThread;
    std::unique_ptr<std::thread> m_confirmThread;
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CKVNOperate>;

// Pieces of the log lines the engines write about an item.

// The opening of every line about an item: an anchor to the thread's page on
// the web host whose text is the escaped title. The caller closes it: the
// item tail below starts with "</a>".
QString ThreadLinkHtml(const QString& tid, const QString& title);
// "</a>" for a thread, "</a> 12楼" for a post, "</a> 12楼回复" for a sub-post.
QString ItemTailHtml(const TBObject& object);
// An anchor running command ("dp:123,456" and the like) when clicked, with
// the text "重试". The command is attribute-escaped: names and ids come from
// the service and must not be able to end the attribute or the anchor.
QString RetryLinkHtml(const QString& command);
// The red error part of a failure line: prefix ("失败！" for bans and
// blacklisting, "删除失败！" for deletions), the service's code and its words.
QString ErrorHtml(const QString& prefix, const QString& code);
// The author as the log names it: the escaped display name.
QString AuthorHtml(const TBObject& object);
// Who the author is for the trigger counts and the banned and blacklisted
// sets: the user name; for an account that has none (many newer ones have
// only a display name), "#" and its user id, or "#" and its portrait key
// without an id, which no user name can be. Empty when the item names its
// author in none of these ways.
QString AuthorKey(const TBObject& object);
// One entry to g_pLog; nothing while the application has set no log. Safe
// against SetCoreLog from another thread.
void CoreLog(const QString& html);

// The cache's key of an id the forum objects carry as decimal text; 0 for
// text that is no number.
int64_t ItemIdValue(const QString& id);
