// Operations the service refuses for going too fast (or leaves unanswered):
// tried again later with a growing wait, told once, and paced so that a
// flood is deleted whole at the rate the service allows; a plan without
// retries reports each refusal at once. The forum's deletion limit and the
// engine's waits run on one clock of the test's own, so minutes of
// moderation take no time.

#include "EngineTestSupport.h"

#include <forumlink/TiebaOperate.h>

#include <gmock/gmock.h>

#include <atomic>
#include <map>

using namespace engine_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int64_t START_MS = 1717300000000;

// Milliseconds on the test's clock; the engine's pauses move it on.
struct TestClock {
    std::atomic<int64_t> ms{START_MS};
    int64_t Since(int64_t startMs) const { return ms.load() - startMs; }
};

class OperateRetryTest : public ::testing::Test {
protected:
    static forumsim::SimulatorOptions OnTheClock(TestClock& clock)
    {
        forumsim::SimulatorOptions options = EngineWorld::Options(0);
        options.clockMs = [&clock] { return clock.ms.load(); };
        return options;
    }

    OperateRetryTest() { NewEngine(); }
    ~OperateRetryTest() override { engine.reset(); }

    // An engine on the test's clock, with a pace of its own.
    void NewEngine(std::function<void()> whilePausing = {})
    {
        engine.reset();
        engine = std::make_unique<TestOperate>();
        engine->SetPauser([this, whilePausing](std::chrono::milliseconds pause) {
            clock.ms += pause.count();
            if (whilePausing)
                whilePausing();
        });
        engine->SetClock([this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clock.ms.load()));
        });
    }

    static Operation Op(std::unique_ptr<TBObject> object, const QString& title)
    {
        return Operation(0, 0, 0, title, std::move(object));
    }
    QString Link(uint64_t tid, const std::string& title) const
    {
        return QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/") + QString::number(tid)
               + QStringLiteral("\">") + Q(title);
    }
    void ForceCode(const std::string& code, int times)
    {
        forumsim::FaultSettings faults;
        faults.forcedModerationCode = code;
        faults.forcedModerationCount = times;
        world.sim.SetFaults(faults);
    }
    void LimitDeletions(double perMinute, int burst)
    {
        forumsim::FaultSettings faults;
        faults.deleteRatePerMinute = perMinute;
        faults.deleteBurst = burst;
        world.sim.SetFaults(faults);
    }

    // Spam floors in a few threads, each handed to the engine as the scan
    // would; the posts in the order they were handed in.
    std::vector<forumsim::PostRecord> Flood(int floors)
    {
        std::vector<uint64_t> threads;
        for (int t = 0; t < 3; ++t)
            threads.push_back(world.Thread("闲聊" + std::to_string(t), "正文"));
        std::vector<forumsim::PostRecord> posts;
        for (int i = 0; i < floors; ++i) {
            const uint64_t tid = threads[static_cast<size_t>(i) % threads.size()];
            world.Post(tid, "加微信 " + std::to_string(i), "刷单号" + std::to_string(i % 7));
            posts.push_back(world.sim.Posts(tid).back());
        }
        for (const forumsim::PostRecord& post : posts)
            engine->AddOperation(Op(PostItem(post), Q(world.sim.Thread(post.tid)->title)));
        return posts;
    }
    bool Deleted(const forumsim::PostRecord& post) const
    {
        for (const forumsim::PostRecord& now : world.sim.Posts(post.tid, true))
            if (now.pid == post.pid)
                return now.deleted;
        return false;
    }
    // The pid of a deletion request.
    static uint64_t PidOf(const forumsim::JournalEntry& entry)
    {
        const size_t at = entry.body.find("&pid=");
        return at == std::string::npos ? 0 : std::stoull(entry.body.substr(at + 5));
    }

    TestClock clock;
    EngineWorld world{OnTheClock(clock)};
    std::unique_ptr<TestOperate> engine;
};

TEST_F(OperateRetryTest, AFloodIsDeletedWholeAtThePaceTheServiceAllows)
{
    // Twelve a minute with five in hand, against a plan that would delete
    // one a second.
    constexpr double PER_MINUTE = 12;
    constexpr int BURST = 5;
    *world.config.m_deleteInterval = 1;
    LimitDeletions(PER_MINUTE, BURST);
    const std::vector<forumsim::PostRecord> posts = Flood(60);
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    for (const forumsim::PostRecord& post : posts)
        EXPECT_TRUE(Deleted(post)) << post.pid;
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("<font color=red>删除 </font>")).size(), 60);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("删除失败")), IsEmpty());

    // Every post refused was told once and deleted at a later try.
    const std::vector<forumsim::JournalEntry> requests = world.Requests("mod.deletePost");
    std::map<uint64_t, std::vector<std::string>> answers;
    for (const forumsim::JournalEntry& entry : requests)
        answers[PidOf(entry)].push_back(entry.code);
    ASSERT_EQ(answers.size(), posts.size());
    size_t refused = 0;
    for (const auto& [pid, codes] : answers) {
        SCOPED_TRACE(testing::Message() << "post " << pid);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), "0");
        refused += codes.size() > 1;
    }
    EXPECT_GT(refused, 0u) << "the limit was never reached";
    const QStringList told = world.log.LinesWith(QStringLiteral("操作太快，"));
    EXPECT_EQ(static_cast<size_t>(told.size()), refused);
    for (const QString& line : told)
        EXPECT_FALSE(line.contains(QStringLiteral("重试</a>"))) << S(line);

    // From the first refusal on, no minute holds more requests than the
    // limit lets through in a minute: its rate and the hand it refills.
    auto first = std::find_if(requests.begin(), requests.end(),
                              [](const forumsim::JournalEntry& entry) { return entry.code == "4011"; });
    ASSERT_NE(first, requests.end());
    for (auto from = first; from != requests.end(); ++from) {
        const auto within = std::count_if(from, requests.end(), [&](const forumsim::JournalEntry& entry) {
            return entry.timeMs < from->timeMs + 60000;
        });
        EXPECT_LE(within, static_cast<long>(PER_MINUTE) + BURST) << "in the minute from request " << from->seq;
    }
}

TEST_F(OperateRetryTest, WithoutRetriesEachRefusalIsReportedAtOnceWithItsRetryLink)
{
    *world.config.m_retryRefusedOperations = 0;
    *world.config.m_deleteInterval = 1;
    LimitDeletions(12, 5);
    const std::vector<forumsim::PostRecord> posts = Flood(20);
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    const std::vector<forumsim::JournalEntry> requests = world.Requests("mod.deletePost");
    ASSERT_EQ(requests.size(), posts.size()) << "a refusal was tried again";
    const QStringList refused = world.log.LinesWith(QStringLiteral("删除失败！错误代码：4011("));
    const long refusals = std::count_if(requests.begin(), requests.end(),
                                        [](const forumsim::JournalEntry& entry) { return entry.code == "4011"; });
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(refused.size(), refusals);
    for (const QString& line : refused)
        EXPECT_TRUE(line.contains(QStringLiteral("\">重试</a>"))) << S(line);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("操作太快，")), IsEmpty());
    // Paused a second after each deletion made, at no other time.
    EXPECT_EQ(clock.Since(START_MS), (static_cast<long>(posts.size()) - refusals) * 1000);
}

TEST_F(OperateRetryTest, ARefusalIsToldOnceTriedAgainAfterAGrowingWaitAndTheLastLeavesTheRetryLink)
{
    struct Case {
        float deleteInterval;
        std::vector<int64_t> waits;  // seconds between the tries
    };
    const Case cases[] = {
        {2.5f, {5, 10, 20, 40, 80}},
        // No wait beyond five minutes.
        {60, {120, 240, 300, 300, 300}},
        // Even a plan that deletes without pause waits before a try again.
        {0, {1, 2, 4, 8, 16}},
    };
    const uint64_t tid = world.Thread("闲聊", "正文");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DeleteInterval " << c.deleteInterval);
        NewEngine();
        world.Post(tid, "加微信");
        const forumsim::PostRecord post = world.sim.Posts(tid).back();
        *world.config.m_deleteInterval = c.deleteInterval;
        world.log.Clear();
        world.sim.ResetJournal();
        ForceCode("4011", -1);
        engine->AddOperation(Op(PostItem(post), QStringLiteral("闲聊")));
        ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

        const std::vector<forumsim::JournalEntry> tries = world.Requests("mod.deletePost");
        ASSERT_EQ(tries.size(), c.waits.size() + 1);
        for (size_t i = 0; i < c.waits.size(); ++i)
            EXPECT_EQ(tries[i + 1].timeMs - tries[i].timeMs, c.waits[i] * 1000) << "before try " << i + 2;
        const QString item = Link(tid, "闲聊") + QStringLiteral("</a> ") + QString::number(post.floor) + QStringLiteral("楼");
        EXPECT_THAT(world.log.Lines(),
                    ElementsAre(item + QStringLiteral("<font color=red> 操作太快，") + QString::number(c.waits[0])
                                    + QStringLiteral("秒后重试</font>"),
                                item + QStringLiteral("<font color=red> 删除失败！错误代码：4011(")
                                    + GetTiebaErrorText(QStringLiteral("4011")) + QStringLiteral(")</font><a href=\"dp:")
                                    + QString::number(tid) + QLatin1Char(',') + QString::number(post.pid)
                                    + QStringLiteral("\">重试</a>")));
        EXPECT_FALSE(Deleted(post));
    }
}

TEST_F(OperateRetryTest, OnlyRefusalsForSpeedAndTimeoutsAreTriedAgain)
{
    struct Case {
        const char* code;
        size_t tries;  // the answer comes once, then the service deletes
    };
    const Case cases[] = {{"4011", 2}, {"-65536", 2}, {"4", 1}, {"11", 1}, {"890", 1}};
    const uint64_t tid = world.Thread("闲聊", "正文");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        world.Post(tid, "加微信");
        const forumsim::PostRecord post = world.sim.Posts(tid).back();
        world.log.Clear();
        world.sim.ResetJournal();
        ForceCode(c.code, 1);
        engine->AddOperation(Op(PostItem(post), QStringLiteral("闲聊")));
        ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
        EXPECT_EQ(world.Requests("mod.deletePost").size(), c.tries);
        EXPECT_EQ(Deleted(post), c.tries == 2);
        EXPECT_EQ(world.log.LinesWith(QStringLiteral("\">重试</a>")).size(), c.tries == 2 ? 0 : 1);
    }
}

TEST_F(OperateRetryTest, ARefusedBanIsTriedAgainWithoutCountingTheAuthorTwice)
{
    *world.config.m_banID = 1;
    *world.config.m_deleteInterval = 2.5f;
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "出售账号", "号贩子");
    const forumsim::PostRecord post = world.sim.Posts(tid).back();
    std::vector<std::string> events;
    std::mutex lock;
    auto note = [&](std::string what) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(what));
    };
    Listening preOperate(g_preOperateEvent, [&](const Operation&, int&) { note("operate"); });
    Listening preBan(g_preBanEvent, [&](const Operation&, int&) { note("ban"); });
    Listening postBan(g_postBanEvent, [&](const Operation&, int ok) { note("banned " + std::to_string(ok)); });
    Listening preDelete(g_preDeleteEvent, [&](const Operation&, int&) { note("delete"); });
    Listening postDelete(g_postDeleteEvent, [&](const Operation&, int ok) { note("deleted " + std::to_string(ok)); });

    // Only the ban, the first request, is refused.
    ForceCode("4011", 1);
    engine->AddOperation(Op(PostItem(post), QStringLiteral("闲聊")));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    EXPECT_EQ(world.Requests("mod.ban").size(), 2u);
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 1u);
    EXPECT_TRUE(Deleted(post));
    EXPECT_EQ(world.cache.m_trigCount.Find(QStringLiteral("号贩子")), 1);
    EXPECT_THAT(events, ElementsAre("operate", "ban", "banned 1", "delete", "deleted 1"));
    const QString banned = QStringLiteral("<font color=red>封禁 </font>号贩子");
    EXPECT_THAT(world.log.Lines(),
                ElementsAre(banned + QStringLiteral("<font color=red> 操作太快，5秒后重试</font>"), banned,
                            QStringLiteral("<font color=red>删除 </font>") + Link(tid, "闲聊") + QStringLiteral("</a> 2楼")));
}

TEST_F(OperateRetryTest, AnItemGoneBeforeItsTryAgainIsNotTriedOnce)
{
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "加微信");
    const forumsim::PostRecord post = world.sim.Posts(tid).back();
    // The post is refused; while it waits, another moderator deletes its
    // thread.
    std::atomic<bool> gone{false};
    NewEngine([&] {
        if (!gone.exchange(true)) {
            EXPECT_EQ(world.forum->DeleteThread(QString::number(tid)), QStringLiteral("0"));
        }
    });
    ForceCode("4011", 1);
    engine->AddOperation(Op(PostItem(post), QStringLiteral("闲聊")));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    // Tried once more, answered "already deleted", and left there.
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 2u);
    const QStringList lines = world.log.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("操作太快，1秒后重试")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("删除失败！错误代码：890(")));
}

// After a step refused for the last time the thread still owes the service
// its pause: the next step of the operation waits for it, and has six tries
// of its own.
TEST_F(OperateRetryTest, AfterABanOrBlacklistingRefusedForGoodTheDeletionWaitsAndHasTriesOfItsOwn)
{
    struct Case {
        const char* name;
        COption<int>* action;
        const char* endpoint;
        const char* verb;
    };
    const Case cases[] = {
        {"ban", &world.config.m_banID, "mod.ban", "封禁 "},
        {"blacklisting", &world.config.m_defriend, "mod.blacklist", "拉黑 "},
    };
    *world.config.m_deleteInterval = 2.5f;
    *world.config.m_defriendTrigCount = 1;
    const uint64_t tid = world.Thread("闲聊", "正文");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEngine();
        *world.config.m_banID = 0;
        *world.config.m_defriend = 0;
        **c.action = 1;
        const std::string author = std::string("号贩子") + c.name;
        world.Post(tid, "出售账号", author);
        const forumsim::PostRecord post = world.sim.Posts(tid).back();
        world.log.Clear();
        world.sim.ResetJournal();
        // Every try of the step is refused, then the deletion's first.
        ForceCode("4011", CKVNOperatePace::MAX_ATTEMPTS + 1);
        engine->AddOperation(Op(PostItem(post), QStringLiteral("闲聊")));
        ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

        const std::vector<forumsim::JournalEntry> steps = world.Requests(c.endpoint);
        ASSERT_EQ(steps.size(), static_cast<size_t>(CKVNOperatePace::MAX_ATTEMPTS));
        const std::vector<forumsim::JournalEntry> deletions = world.Requests("mod.deletePost");
        ASSERT_EQ(deletions.size(), 2u) << "the deletion was not tried again";
        EXPECT_EQ(deletions[0].code, "4011");
        EXPECT_EQ(deletions[1].code, "0");
        EXPECT_TRUE(Deleted(post));
        // The pause after each refusal doubles from twice DeleteInterval: 160
        // seconds after the sixth, and five minutes, the longest, after the
        // deletion's refusal.
        EXPECT_EQ(deletions[0].timeMs - steps.back().timeMs, 160000);
        EXPECT_EQ(deletions[1].timeMs - deletions[0].timeMs, 300000);

        const QString subject = QStringLiteral("<font color=red>") + QString::fromUtf8(c.verb) + QStringLiteral("</font>")
                                + Q(author);
        const QString retry = c.action == &world.config.m_banID
                                  ? QStringLiteral("bd:") + Q(author) + QLatin1Char(',') + QString::number(post.pid)
                                  : QStringLiteral("df:") + QString::number(post.authorId);
        const QString item = Link(tid, "闲聊") + QStringLiteral("</a> ") + QString::number(post.floor) + QStringLiteral("楼");
        EXPECT_THAT(world.log.Lines(),
                    ElementsAre(subject + QStringLiteral("<font color=red> 操作太快，5秒后重试</font>"),
                                subject + ErrorHtml(QStringLiteral("失败！"), QStringLiteral("4011"))
                                    + RetryLinkHtml(retry),
                                item + QStringLiteral("<font color=red> 操作太快，300秒后重试</font>"),
                                QStringLiteral("<font color=red>删除 </font>") + item));
    }
}

// The pause after every request grows with the refusals of all operations,
// and an operation refused waits for it before its try again: the wait it is
// told is that one, not its own back-off alone.
TEST_F(OperateRetryTest, TheWaitToldIsTheOneTakenOnceThePaceHasGrown)
{
    *world.config.m_deleteInterval = 2.5f;
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "加微信 1");
    const forumsim::PostRecord first = world.sim.Posts(tid).back();
    world.Post(tid, "加微信 2");
    const forumsim::PostRecord second = world.sim.Posts(tid).back();

    // Refused three times, the pace went 5, 10, 20 seconds; the deletion
    // that went through took an eighth off it.
    ForceCode("4011", 3);
    engine->AddOperation(Op(PostItem(first), QStringLiteral("闲聊")));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
    ASSERT_TRUE(Deleted(first));
    world.log.Clear();
    world.sim.ResetJournal();

    // The next refusal doubles those 17.5 seconds; its own back-off would
    // be 5.
    ForceCode("4011", 1);
    engine->AddOperation(Op(PostItem(second), QStringLiteral("闲聊")));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
    const std::vector<forumsim::JournalEntry> tries = world.Requests("mod.deletePost");
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[1].timeMs - tries[0].timeMs, 35000);
    const QString item = Link(tid, "闲聊") + QStringLiteral("</a> ") + QString::number(second.floor) + QStringLiteral("楼");
    EXPECT_THAT(world.log.Lines(), ElementsAre(item + QStringLiteral("<font color=red> 操作太快，35秒后重试</font>"),
                                               QStringLiteral("<font color=red>删除 </font>") + item));
}

// A thread's ban names its opening post, which costs a read of page 1 when
// the item does not name it; a ban tried again does not read it again.
TEST_F(OperateRetryTest, ARetriedBanOfAThreadWithoutAPostIdLooksForItOnceAndSaysSoOnce)
{
    *world.config.m_banID = 1;
    *world.config.m_delete = 0;
    *world.config.m_deleteInterval = 2.5f;
    const uint64_t tid = world.Thread("代开发票", "正文", "乙");
    auto item = ThreadItem(world, tid);
    // Gone before the ban: page 1 does not read, so only the client interface
    // can ban.
    ASSERT_EQ(world.forum->DeleteThread(QString::number(tid)), QStringLiteral("0"));
    world.sim.ResetJournal();
    ForceCode("4011", 2);
    engine->AddOperation(Op(std::move(item), QStringLiteral("代开发票")));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    const std::vector<forumsim::JournalEntry> bans = world.Requests("client.ban");
    ASSERT_EQ(bans.size(), 3u);
    EXPECT_EQ(bans.back().code, "0");
    EXPECT_EQ(world.Requests("web.post").size(), 1u);
    EXPECT_TRUE(world.Requests("client.pb").empty());
    const QString banned = QStringLiteral("<font color=red>封禁 </font>乙");
    EXPECT_THAT(world.log.Lines(), ElementsAre(banned + QStringLiteral("<font color=red> 失败！(获取帖子ID失败)</font>"),
                                               banned + QStringLiteral("<font color=red> 操作太快，5秒后重试</font>"),
                                               banned));
    EXPECT_TRUE(world.cache.m_bannedUser.Contains(QStringLiteral("乙")));
}

// The pause after a refusal lasts five minutes on the steady clock, so the
// engine sits in it until the stop or its end; by then the try again is due
// on the test's clock. Neither sends it.
TEST_F(OperateRetryTest, ATryAgainDueWhenTheEngineIsStoppedOrDestroyedIsNeverSent)
{
    const struct {
        const char* name;
        bool destroy;
    } cases[] = {{"stopped", false}, {"destroyed", true}};
    *world.config.m_deleteInterval = 300;
    const uint64_t tid = world.Thread("闲聊", "正文");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        engine = std::make_unique<TestOperate>();
        engine->SetClock([this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clock.ms.load()));
        });
        world.Post(tid, "加微信");
        const forumsim::PostRecord post = world.sim.Posts(tid).back();
        world.log.Clear();
        world.sim.ResetJournal();
        // Only the first try is refused: one more would go through.
        ForceCode("4011", 1);
        engine->AddOperation(Op(PostItem(post), QStringLiteral("闲聊")));
        ASSERT_TRUE(WaitUntil([&] { return world.log.LinesWith(QStringLiteral("操作太快，")).size() == 1; }));
        clock.ms += 3600 * 1000;

        if (c.destroy) {
            engine.reset();
        } else {
            engine->StopOperations();
            ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
        }
        EXPECT_EQ(world.Requests("mod.deletePost").size(), 1u);
        EXPECT_FALSE(Deleted(post));
        EXPECT_EQ(world.log.Lines().size(), 1) << "the try again was made or reported";
    }
}

// On the steady clock: a stop must end a wait that would last minutes.
class OperateRetryStopTest : public ::testing::Test {
protected:
    ~OperateRetryStopTest() override { engine.reset(); }

    EngineWorld world;
    std::unique_ptr<TestOperate> engine = std::make_unique<TestOperate>();
};

TEST_F(OperateRetryStopTest, AStopDuringTheWaitEndsItAndLeavesTheRestNeitherDoneNorRecorded)
{
    // Waits of two minutes and more, longer than the test's patience; the
    // pauses after refusals are left out, so the engine sits in its wait
    // for the tries again.
    *world.config.m_deleteInterval = 60;
    engine->SetPauser([](std::chrono::milliseconds) {});
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "4011";
    world.sim.SetFaults(faults);
    const uint64_t tid = world.Thread("闲聊", "正文");
    for (int i = 0; i < 3; ++i)
        world.Post(tid, "加微信");
    for (int i = 1; i <= 3; ++i)
        engine->AddOperation(Operation(0, 0, 0, QStringLiteral("闲聊"), PostItem(world.sim.Posts(tid)[i])));
    // Each refusal doubles the pause the next one is told: 120, 240, then
    // the longest, five minutes.
    ASSERT_TRUE(WaitUntil([&] { return world.log.LinesWith(QStringLiteral("操作太快，")).size() == 3; }));
    const QStringList told = world.log.LinesWith(QStringLiteral("操作太快，"));
    EXPECT_TRUE(told[0].contains(QStringLiteral("操作太快，120秒后重试"))) << S(told[0]);
    EXPECT_TRUE(told[1].contains(QStringLiteral("操作太快，240秒后重试"))) << S(told[1]);
    EXPECT_TRUE(told[2].contains(QStringLiteral("操作太快，300秒后重试"))) << S(told[2]);

    engine->StopOperations();
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE)) << "the stop did not end the wait";
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 3u);
    EXPECT_EQ(world.log.Lines().size(), 3) << "a refusal was reported as final";
    EXPECT_TRUE(world.cache.m_ignoredPID.Snapshot().empty());
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(world.sim.Posts(tid, true)[i].deleted);

    // Resumed, the engine carries out what it is handed as before; what the
    // stop dropped stays dropped.
    world.sim.SetFaults({});
    engine->ResumeOperations();
    world.Post(tid, "加微信");
    engine->AddOperation(Operation(0, 0, 0, QStringLiteral("闲聊"), PostItem(world.sim.Posts(tid).back())));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
    EXPECT_TRUE(world.sim.Posts(tid, true).back().deleted);
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 4u);
}

}  // namespace
