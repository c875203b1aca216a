#pragma once
// What the engine tests share: a forum simulator the engines work on (with
// the plan, the cache, the log and the forum context the application would
// own), listeners that leave with the test, engines of the tests' own, and a
// way to wait until the operation engine has done everything queued so far.

#include "../support/QtPrinters.h"
#include "../support/RecordingLog.h"

#include "../support/ScopedWorkingFolder.h"
#include "../support/WaitUntil.h"

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>
#include <core/Operation.h>
#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>
#include <forumsim/Simulator.h>
#include <helper/HTTPHelper.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine_test {

using namespace std::chrono_literals;

// Long enough for any step of a sound engine on a loaded two-core machine;
// only reached when something is broken.
constexpr auto PATIENCE = 60s;

inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string S(const QString& text)
{
    return text.toStdString();
}

// A listener that is removed when the test leaves its scope.
class Listening {
public:
    template <class EventType, class Callable>
    Listening(EventType& event, Callable&& callable)
        : m_event(&event), m_id(event.AddListener(std::forward<Callable>(callable)))
    {
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
    ~Listening() { m_event->DeleteListener(m_id); }

private:
    EventBase* m_event;
    int m_id;
};

// Waits for a condition that other threads make true, under one lock.
class Signal {
public:
    // Notifies under the lock: a waiter that wakes may destroy the signal
    // as soon as it has the lock again.
    template <class Change>
    void Update(Change change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        change();
        m_cond.notify_all();
    }
    template <class Predicate>
    bool WaitFor(Predicate predicate, std::chrono::milliseconds timeout = PATIENCE)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, timeout, predicate);
    }
    std::mutex& Lock() { return m_lock; }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
};

// Engines of the test's own: built and destroyed with the test.
class TestOperate : public CKVNOperate {
public:
    TestOperate() = default;
    ~TestOperate() override = default;
    using CKVNOperate::SetPauser;
    using CKVNOperate::SetClock;
};

class TestScan : public CKVNScan {
public:
    TestScan() = default;
    ~TestScan() override = default;
    using CKVNScan::SetListRetryDelay;
};

// Waits until an operation engine has done everything handed to it so far.
class OperationDrain {
public:
    template <class Engine>
    bool Drain(Engine& engine)
    {
        return engine.WaitUntilIdle(PATIENCE);
    }
};

// A forum simulator with everything the application would hand the core:
// the plan, the account's cache, the log and the forum context of the
// chief moderator's account with the forum set. The core's pointers point
// at them while the world lives, and the working folder is one of its own,
// where the readers and the forum context leave their dumps.
class EngineWorld {
public:
    static forumsim::SimulatorOptions Options(int seededThreads)
    {
        forumsim::SimulatorOptions options;
        options.forums = {{"引擎测试", seededThreads}};
        options.serverThreads = 8;
        return options;
    }

    explicit EngineWorld(forumsim::SimulatorOptions options = Options(0))
        : sim(std::move(options)), config("Plan")
    {
        sim.Start();
        const std::string service = sim.ServiceXml();
        if (!CServiceSettings::GetInstance().LoadFromString(service.data(), service.size()))
            throw std::runtime_error("the simulator's service settings do not load");
        cookie = Q(sim.Account(forumsim::Role::Chief).Cookie());
        // Bound to the plan's ban options, as the application binds its forum context.
        *config.m_banReason = QStringLiteral("广告");
        forum = std::make_unique<CTiebaOperate>(cookie, config.m_banDuration.m_value, config.m_banReason.m_value);
        if (forum->SetTieba(Q(sim.Forum().name)) != CTiebaOperate::FORUM_SET)
            throw std::runtime_error("the simulated forum cannot be set");

        // Fast and quiet unless a test asks otherwise.
        *config.m_scanInterval = 0;
        *config.m_deleteInterval = 0;
        *config.m_confirm = 0;
        g_pKvnCoreConfig = &config;
        g_pUserCache = &cache;
        g_pTiebaOperate = forum.get();
        g_pLog = &log;
        sim.ResetJournal();
    }
    ~EngineWorld()
    {
        g_pKvnCoreConfig = nullptr;
        g_pUserCache = nullptr;
        g_pTiebaOperate = nullptr;
        g_pLog = nullptr;
        SetHTTPTimeLimit(0);
    }
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;

    // Requests to one endpoint ("web.post", "mod.deletePost", …) since the
    // journal was last reset.
    std::vector<forumsim::JournalEntry> Requests(const std::string& endpoint) const
    {
        std::vector<forumsim::JournalEntry> found;
        for (forumsim::JournalEntry& entry : sim.Journal())
            if (entry.endpoint == endpoint)
                found.push_back(std::move(entry));
        return found;
    }

    // What the requests whose endpoint starts with prefix ("mod.delete")
    // did, as the journal tells it, since it was last reset.
    std::vector<std::string> Details(const std::string& prefix) const
    {
        std::vector<std::string> details;
        for (const forumsim::JournalEntry& entry : sim.Journal())
            if (entry.endpoint.rfind(prefix, 0) == 0)
                details.push_back(entry.detail);
        return details;
    }

    // A user of the forum, with a level there.
    std::string User(const std::string& name, int level = 5)
    {
        if (!sim.FindUser(name))
            sim.AddUser({name, name, level, true});
        return name;
    }

    uint64_t Thread(const std::string& title, const std::string& body, const std::string& author = "路人甲")
    {
        return sim.AddThread({{}, User(author), title, {forumsim::Piece::MakeText(body)}});
    }
    uint64_t Post(uint64_t tid, const std::string& body, const std::string& author = "路人乙")
    {
        return sim.AddPost({tid, User(author), {forumsim::Piece::MakeText(body)}});
    }
    uint64_t SubPost(uint64_t tid, uint64_t pid, const std::string& body, const std::string& author = "路人丙")
    {
        return sim.AddSubPost({tid, pid, User(author), {forumsim::Piece::MakeText(body)}});
    }
    // The opening post of a thread.
    forumsim::PostRecord Opening(uint64_t tid) const { return sim.Posts(tid).front(); }

    // First: entered before anything can write there, left last.
    ScopedWorkingFolder folder;
    forumsim::Simulator sim;
    CKVNCoreConfig config;
    CUserCache cache;
    RecordingLog log;
    QString cookie;
    std::unique_ptr<CTiebaOperate> forum;
};

// Forum objects as a reader would give them, for operations made by hand.
inline std::unique_ptr<ThreadInfo> ThreadItem(const EngineWorld& world, uint64_t tid)
{
    const forumsim::ThreadRecord record = *world.sim.Thread(tid);
    auto thread = std::make_unique<ThreadInfo>();
    thread->tid = QString::number(tid);
    thread->title = Q(record.title);
    thread->authorName = Q(record.author);
    thread->authorNameShow = Q(record.author);
    thread->authorId = QString::number(record.authorId);
    return thread;
}

inline std::unique_ptr<PostInfo> PostItem(const forumsim::PostRecord& record)
{
    auto post = std::make_unique<PostInfo>();
    post->tid = QString::number(record.tid);
    post->pid = QString::number(record.pid);
    post->floor = QString::number(record.floor);
    post->authorName = Q(record.author);
    post->authorNameShow = Q(record.authorNameShow);
    post->authorId = QString::number(record.authorId);
    return post;
}

inline std::unique_ptr<LzlInfo> LzlItem(const forumsim::SubPostRecord& record, uint32_t floor)
{
    auto lzl = std::make_unique<LzlInfo>();
    lzl->tid = QString::number(record.tid);
    lzl->commentId = QString::number(record.cid);
    lzl->floor = QString::number(floor);
    lzl->authorName = Q(record.author);
    lzl->authorNameShow = Q(record.authorNameShow);
    lzl->authorId = QString::number(record.authorId);
    return lzl;
}

// Requests to these endpoints get no answer: the simulator holds each for
// `hold`, while the client gives up after `limit`. An hour each: only a stop
// ends the wait.
inline void HoldAnswers(EngineWorld& world, std::vector<std::string> endpoints,
                        std::chrono::milliseconds limit = 200ms, std::chrono::milliseconds hold = 400ms)
{
    SetHTTPTimeLimit(static_cast<int>(limit.count()));
    forumsim::FaultSettings faults;
    faults.noAnswerShare = 1;
    faults.holdMs = static_cast<int>(hold.count());
    faults.endpoints = std::move(endpoints);
    world.sim.SetFaults(faults);
}
inline void HoldAnswersUntilStopped(EngineWorld& world, std::vector<std::string> endpoints)
{
    HoldAnswers(world, std::move(endpoints), std::chrono::hours(1), std::chrono::hours(1));
}

// A request to the endpoint is being held.
inline bool Held(const EngineWorld& world, const std::string& endpoint)
{
    for (const forumsim::JournalEntry& entry : world.Requests(endpoint))
        if (entry.status == 0)
            return true;
    return false;
}

// The simulator numbers requests as they arrive: a request made now is
// later than every request started before. Clears the faults first.
inline void ExpectNoRequestAfterNow(EngineWorld& world, const std::string& prefix)
{
    world.sim.SetFaults({});
    HTTPGet(Q(world.sim.BaseUrl()) + QStringLiteral("/"));
    const std::vector<forumsim::JournalEntry> probe = world.Requests("web.home");
    ASSERT_EQ(probe.size(), 1u);
    for (const forumsim::JournalEntry& entry : world.sim.Journal())
        EXPECT_FALSE(entry.seq > probe.front().seq && entry.endpoint.rfind(prefix, 0) == 0)
            << entry.endpoint << " " << entry.path << " came later";
}

// Runs a scan until `passes` passes have ended, then stops it and waits for
// its end.
inline void RunPasses(CKVNScan& scan, int passes)
{
    Signal signal;
    int ended = 0;
    bool over = false;
    Listening passEnd(g_scanOnceEndEvent, [&] {
        int count = 0;
        signal.Update([&] { count = ++ended; });
        if (count == passes)
            scan.StopScan();
    });
    Listening scanEnd(g_scanThreadEndEvent, [&] { signal.Update([&] { over = true; }); });
    scan.StartScan(QStringLiteral("1"));
    ASSERT_TRUE(signal.WaitFor([&] { return over; })) << "the scan did not end";
    while (scan.IsScanning())
        std::this_thread::sleep_for(1ms);
}

}  // namespace engine_test
