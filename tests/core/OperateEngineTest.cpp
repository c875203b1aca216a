// The operation engine against the forum simulator: confirmation, trigger
// counts, the order of ban, blacklist and deletion, the request each item
// gets, log lines with their retry links, sounds, the pause after a deletion,
// when the engine is idle, and the shutdown.

#include "EngineTestSupport.h"

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerWeb.h>

#include <helper/PlatformHooks.h>

#include <gmock/gmock.h>

using namespace engine_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each test gets its own forum world and its own running engine. Tests change the plan through
// world.config, hand operations in, wait until the engine is idle, then read the simulator's
// journal, the log lines, the caches and the sounds.
class OperateEngineTest : public ::testing::Test {
protected:
    OperateEngineTest()
    {
        // The lambda holds this and appends to m_sounds while the engine is at work, so it takes
        // the lock that Sounds() takes too.
        SetSoundPlayer([this](const QString& path) {
            std::lock_guard<std::mutex> lock(m_soundLock);
            m_sounds << path;
        });
    }
    ~OperateEngineTest() override
    {
        // The engine has to go before the sound player is cleared and before the members are
        // destroyed. Members die in reverse order of declaration, so m_sounds and its lock would
        // otherwise be gone while engine threads could still report a sound.
        engine.reset();
        SetSoundPlayer(nullptr);
    }

    // Hands the operation in as the scan does and waits until it is done.
    void Run(Operation&& op)
    {
        engine->AddConfirm(std::move(op));
        // A failed ASSERT in a helper returns from the helper only: the test is marked as failed
        // but goes on with its next line.
        ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
    }
    static Operation Op(std::unique_ptr<TBObject> object, const QString& title, int forceToConfirm = 0)
    {
        return Operation(forceToConfirm, 0, 0, title, std::move(object));
    }
    // The anchor is left open on purpose. Callers append "</a>" themselves, followed by the floor
    // text where there is one, such as "</a> 2楼" for a post.
    QString Link(uint64_t tid, const std::string& title) const
    {
        return QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/") + QString::number(tid)
               + QStringLiteral("\">") + Q(title);
    }
    void ForceCode(const std::string& code, int times = 1)
    {
        // Starts from the faults in force and changes just the two moderation fields, so other
        // faults a test has set stay. With the default of one time, the first moderation request
        // is refused and the next one goes through.
        forumsim::FaultSettings faults = world.sim.Faults();
        faults.forcedModerationCode = code;
        faults.forcedModerationCount = times;
        world.sim.SetFaults(faults);
    }
    QStringList Sounds()
    {
        std::lock_guard<std::mutex> lock(m_soundLock);
        return m_sounds;
    }
    size_t ModerationRequests() const
    {
        size_t count = 0;
        // Calling rfind with position 0 is a prefix test. The whole condition is a bool, so each
        // matching entry adds 1; "client.ban" is named separately because it lacks the "mod."
        // prefix.
        for (const forumsim::JournalEntry& entry : world.sim.Journal())
            count += entry.endpoint.rfind("mod.", 0) == 0 || entry.endpoint == "client.ban";
        return count;
    }

    // Declared before the engine, so it is built first and outlives it.
    EngineWorld world;
    std::unique_ptr<TestOperate> engine = std::make_unique<TestOperate>();

private:
    std::mutex m_soundLock;
    QStringList m_sounds;
};

TEST_F(OperateEngineTest, AsksForConfirmationWhenThePlanOrTheRuleSaysSo)
{
    // The four rows are the truth table of an OR: either setting alone is enough to ask, and both
    // together still ask once.
    struct Case {
        int confirm;
        int forceToConfirm;
        bool asked;
    };
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {1, 1, true}};

    // Atomic because the handler runs on an engine thread while the test resets and reads the
    // count.
    std::atomic<int> asked{0};
    // The handler leaves the result as it was handed in, which counts as acceptance: the posts it
    // is asked about are deleted as well.
    Listening confirm(g_comfirmEvent, [&](const Operation&, int&) { ++asked; });
    const uint64_t tid = world.Thread("问题求助", "正文");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Confirm " << c.confirm << ", forceToConfirm " << c.forceToConfirm);
        asked = 0;
        *world.config.m_confirm = c.confirm;
        // A fresh post for each row, because the previous one has been deleted by then.
        const uint64_t pid = world.Post(tid, "广告");
        Run(Op(PostItem(world.sim.Posts(tid).back()), QStringLiteral("问题求助"), c.forceToConfirm));
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        // Accepted or never asked, the post is gone either way.
        EXPECT_TRUE(world.sim.Posts(tid, true).back().deleted) << pid;
    }
}

TEST_F(OperateEngineTest, DecliningRemembersTheItemAndLeavesItAlone)
{
    *world.config.m_confirm = 1;
    // The result is passed by reference; setting it to 0 is how a listener declines.
    Listening decline(g_comfirmEvent, [](const Operation&, int& result) { result = 0; });
    const uint64_t tid = world.Thread("代开发票", "正文", "广告哥");
    const uint64_t pid = world.Post(tid, "加微信", "广告哥");
    const uint64_t cid = world.SubPost(tid, pid, "兼职日结", "广告哥");
    const forumsim::PostRecord post = world.sim.Posts(tid).back();

    // One item of each kind, since threads, posts and sub-posts are remembered in three separate
    // caches.
    Run(Op(ThreadItem(world, tid), QStringLiteral("代开发票")));
    Run(Op(PostItem(post), QStringLiteral("代开发票")));
    Run(Op(LzlItem(world.sim.SubPosts(tid, pid).front(), post.floor), QStringLiteral("代开发票")));

    EXPECT_TRUE(world.cache.m_ignoredTID.Contains(static_cast<int64_t>(tid)));
    EXPECT_TRUE(world.cache.m_ignoredPID.Contains(static_cast<int64_t>(pid)));
    EXPECT_TRUE(world.cache.m_ignoredLZLID.Contains(static_cast<int64_t>(cid)));
    // The three lines share this beginning, as all of them link to the thread. The first reply is
    // on floor 2, the opening post being floor 1.
    const QString ignored = QStringLiteral("<font color=green>忽略 </font>") + Link(tid, "代开发票");
    EXPECT_THAT(world.log.Lines(), ElementsAre(ignored + QStringLiteral("</a>"), ignored + QStringLiteral("</a> 2楼"),
                                               ignored + QStringLiteral("</a> 2楼回复")));
    EXPECT_EQ(ModerationRequests(), 0u);
    // Declining comes before the counting, so an ignored item does not bring its author closer to
    // a ban.
    EXPECT_TRUE(world.cache.m_trigCount.Snapshot().empty());
}

TEST_F(OperateEngineTest, EveryOperationCountsButTheBanWaitsForTheTriggerCount)
{
    *world.config.m_banTrigCount = 3;
    const uint64_t tid = world.Thread("闲聊", "正文");
    const std::string spammer = world.User("刷单号");
    // Each call adds a new post by the same author and runs it through, raising that author's
    // count by one. The four calls bring it to 1 with bans off, 2 below the limit of 3, 3 where
    // the ban falls due, and 4 when the author is already banned.
    auto runOne = [&] {
        world.Post(tid, "刷单返利", spammer);
        Run(Op(PostItem(world.sim.Posts(tid).back()), QStringLiteral("闲聊")));
    };

    // Bans off: the count still grows.
    runOne();
    // This first operation is what lets the ban come on the third call: had counting started only
    // when bans were switched on, the third call would find a count of 2.
    EXPECT_EQ(world.cache.m_trigCount.Find(Q(spammer)), 1);
    *world.config.m_banID = 1;
    runOne();
    EXPECT_TRUE(world.Requests("mod.ban").empty());
    runOne();
    ASSERT_EQ(world.Requests("mod.ban").size(), 1u);
    EXPECT_TRUE(world.cache.m_bannedUser.Contains(Q(spammer)));
    ASSERT_EQ(world.sim.Forum().bans.size(), 1u);
    EXPECT_EQ(world.sim.Forum().bans.front().userName, spammer);
    EXPECT_EQ(world.sim.Forum().bans.front().reason, "广告");
    // Banned once is enough.
    runOne();
    EXPECT_EQ(world.Requests("mod.ban").size(), 1u);
    EXPECT_EQ(world.cache.m_trigCount.Find(Q(spammer)), 4);
    // The deletion does not depend on the ban: all four posts were deleted, before, with and after
    // it.
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 4u);
}

TEST_F(OperateEngineTest, BansBlacklistsAndDeletesInThatOrder)
{
    *world.config.m_banID = 1;
    *world.config.m_defriend = 1;
    *world.config.m_defriendTrigCount = 1;
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "出售账号", "号贩子");
    const forumsim::PostRecord post = world.sim.Posts(tid).back();

    std::vector<std::string> events;
    std::mutex lock;
    // Called from the event handlers while the engine works, hence the lock around the shared
    // vector.
    auto note = [&](std::string name) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(name));
    };
    // The name is captured by value because this parameter is gone by the time the handler runs;
    // note is a local of the test and can be held by reference.
    auto pre = [&](const char* name) {
        return [&, name](const Operation&, int&) { note(name); };
    };
    auto post_ = [&](const char* name) {
        return [&, name](const Operation&, int succeeded) { note(std::string(name) + (succeeded ? " ok" : " failed")); };
    };
    // Declared after events and lock, so these listeners are destroyed before the things their
    // handlers write to.
    Listening l1(g_preOperateEvent, pre("operate"));
    Listening l2(g_preBanEvent, pre("ban"));
    Listening l3(g_postBanEvent, post_("ban"));
    Listening l4(g_preDefriendEvent, pre("defriend"));
    Listening l5(g_postDefriendEvent, post_("defriend"));
    Listening l6(g_preDeleteEvent, pre("delete"));
    Listening l7(g_postDeleteEvent, post_("delete"));

    Run(Op(PostItem(post), QStringLiteral("闲聊")));

    // This shows the order as listeners see it. The journal below shows the same order for the
    // requests, so an event fired apart from its step would be noticed.
    EXPECT_THAT(events, ElementsAre("operate", "ban", "ban ok", "defriend", "defriend ok", "delete", "delete ok"));
    std::vector<std::string> requests;
    for (const forumsim::JournalEntry& entry : world.sim.Journal())
        if (entry.endpoint.rfind("mod.", 0) == 0)
            requests.push_back(entry.endpoint);
    EXPECT_THAT(requests, ElementsAre("mod.ban", "mod.blacklist", "mod.deletePost"));
    // The post's own id names it in the ban.
    EXPECT_NE(world.Requests("mod.ban").front().body.find("pid%5B%5D=" + std::to_string(post.pid)), std::string::npos);
    EXPECT_THAT(world.log.Lines(),
                ElementsAre(QStringLiteral("<font color=red>封禁 </font>") + Q(post.authorNameShow),
                            QStringLiteral("<font color=red>拉黑 </font>") + Q(post.authorNameShow),
                            QStringLiteral("<font color=red>删除 </font>") + Link(tid, "闲聊")
                                + QStringLiteral("</a> 2楼")));
    // The ban and the blacklisting share one sound, so it is heard twice before that of the
    // deletion.
    EXPECT_THAT(Sounds(), ElementsAre(QStringLiteral("封号.wav"), QStringLiteral("封号.wav"), QStringLiteral("删贴.wav")));
    EXPECT_TRUE(world.cache.m_defriendedUser.Contains(QStringLiteral("号贩子")));
    EXPECT_EQ(world.sim.Forum().blacklist, std::vector<uint64_t>{post.authorId});
}

TEST_F(OperateEngineTest, AVetoStopsItsStepOnly)
{
    struct Case {
        OperationPreEvent* event;
        const char* name;
        std::vector<std::string> requests;
        int trigCount;
    };
    // Each row lists the requests left when one event is vetoed. A veto of the whole operation
    // comes before the count, which stays 0; the later vetoes come after it, so the count is 1
    // even when nothing is banned.
    const Case cases[] = {
        {&g_preOperateEvent, "operate", {}, 0},
        {&g_preBanEvent, "ban", {"mod.blacklist", "mod.deletePost"}, 1},
        {&g_preDefriendEvent, "defriend", {"mod.ban", "mod.deletePost"}, 1},
        {&g_preDeleteEvent, "delete", {"mod.ban", "mod.blacklist"}, 1},
    };
    *world.config.m_banID = 1;
    *world.config.m_defriend = 1;
    *world.config.m_defriendTrigCount = 1;
    const uint64_t tid = world.Thread("闲聊", "正文");
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new author each round: one already banned or blacklisted would get no second request,
        // and the trigger count would carry over from the round before.
        const std::string author = "广告" + std::to_string(++round);
        world.Post(tid, "加微信", author);
        std::atomic<int> postEvents{0};
        Listening veto(*c.event, [](const Operation&, int& result) { result = 0; });
        Listening banDone(g_postBanEvent, [&](const Operation&, int) { ++postEvents; });
        Listening deleteDone(g_postDeleteEvent, [&](const Operation&, int) { ++postEvents; });
        // Drops the requests of earlier rounds, so the list below holds this round's alone.
        world.sim.ResetJournal();

        Run(Op(PostItem(world.sim.Posts(tid).back()), QStringLiteral("闲聊")));

        std::vector<std::string> requests;
        for (const forumsim::JournalEntry& entry : world.sim.Journal())
            if (entry.endpoint.rfind("mod.", 0) == 0)
                requests.push_back(entry.endpoint);
        EXPECT_EQ(requests, c.requests);
        // An author who was never counted has no entry, which value_or turns into 0.
        EXPECT_EQ(world.cache.m_trigCount.Find(Q(author)).value_or(0), c.trigCount);
        // A vetoed step fires no post event of its own.
        EXPECT_EQ(postEvents, static_cast<int>(std::count_if(c.requests.begin(), c.requests.end(), [](const std::string& r) {
                      return r == "mod.ban" || r == "mod.deletePost";
                  })));
    }
}

TEST_F(OperateEngineTest, EachKindOfItemGetsItsDeletionAndItsRetryLink)
{
    const uint64_t tid = world.Thread("刷单返利", "正文", "广告哥");
    const uint64_t pid = world.Post(tid, "回复", "路人");
    const uint64_t cid = world.SubPost(tid, pid, "私聊有惊喜", "广告哥");
    const uint64_t other = world.Thread("免费领取", "正文", "广告哥");
    // A copy taken while the post exists. It is used again at the end of the test, when both post
    // and thread are deleted.
    const forumsim::PostRecord post = world.sim.Posts(tid).back();
    const QString t = QString::number(tid);

    const forumsim::PostRecord opening = world.Opening(tid);
    struct Case {
        const char* what;
        // A factory rather than an object: Run consumes the item it gets, and each case runs
        // twice.
        std::function<std::unique_ptr<TBObject>()> item;
        uint64_t tid;
        std::string title;
        std::string endpoint;
        QString tail;
        QString retry;
    };
    // The order of the rows matters. The sub-post goes first, then the post that holds it, then
    // the opening post, whose deletion takes the whole thread; any other order would leave a later
    // row without its item. The retry link names the kind and the ids: "dl:" and "dp:" carry the
    // thread id and the item's own id, "dt:" the thread id alone.
    const std::vector<Case> cases = {
        {"sub-post", [&] { return LzlItem(world.sim.SubPosts(tid, pid).front(), post.floor); }, tid, "刷单返利",
         "mod.deleteSubPost", QStringLiteral("</a> 2楼回复"),
         QStringLiteral("dl:") + t + QLatin1Char(',') + QString::number(cid)},
        {"post", [&] { return PostItem(post); }, tid, "刷单返利", "mod.deletePost", QStringLiteral("</a> 2楼"),
         QStringLiteral("dp:") + t + QLatin1Char(',') + QString::number(pid)},
        {"opening post", [&] { return PostItem(opening); }, tid, "刷单返利", "mod.deleteThread",
         QStringLiteral("</a>"), QStringLiteral("dt:") + t},
        {"thread", [&] { return ThreadItem(world, other); }, other, "免费领取", "mod.deleteThread",
         QStringLiteral("</a>"), QStringLiteral("dt:") + QString::number(other)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& title = c.title;
        const QString link = Link(c.tid, title);
        std::vector<int> results;
        Listening done(g_postDeleteEvent, [&](const Operation&, int succeeded) { results.push_back(succeeded); });

        // First refused, then accepted: without retries the refusal is
        // reported at once with a retry link.
        *world.config.m_retryRefusedOperations = 0;
        // One forced refusal, so the first run below fails and the second, with the same item,
        // succeeds. That also shows that a failed deletion is not remembered as done.
        ForceCode("4011");
        Run(Op(c.item(), Q(title)));
        Run(Op(c.item(), Q(title)));

        EXPECT_EQ(world.Requests(c.endpoint).size(), 2u);
        EXPECT_THAT(results, ElementsAre(0, 1));
        // The failure line starts with the link and ends with the code and the retry link; only
        // the success line has the red word in front.
        EXPECT_THAT(world.log.Lines(),
                    ElementsAre(link + c.tail + QStringLiteral("<font color=red> 删除失败！错误代码：4011(")
                                    + GetTiebaErrorText(QStringLiteral("4011")) + QStringLiteral(")</font><a href=\"")
                                    + c.retry + QStringLiteral("\">重试</a>"),
                                QStringLiteral("<font color=red>删除 </font>") + link + c.tail));
        world.log.Clear();
        world.sim.ResetJournal();
    }
    EXPECT_TRUE(world.sim.Thread(tid)->deleted);
    EXPECT_TRUE(world.sim.Thread(other)->deleted);
    EXPECT_TRUE(world.cache.m_deletedTID.Contains(static_cast<int64_t>(tid)));

    // Whatever else is found in a deleted thread needs no request.
    Run(Op(PostItem(post), QStringLiteral("刷单返利")));
    // The journal and the log were cleared at the end of the last round, so these checks cover
    // this one run. The post's thread is in m_deletedTID by now.
    EXPECT_EQ(ModerationRequests(), 0u);
    EXPECT_THAT(world.log.Lines(), IsEmpty());
}

TEST_F(OperateEngineTest, ABanNamesAPostOrGoesThroughTheClient)
{
    *world.config.m_banID = 1;
    *world.config.m_delete = 0;
    const uint64_t tid = world.Thread("兼职日结", "正文", "甲");
    const uint64_t gone = world.Thread("代开发票", "正文", "乙");
    const uint64_t clientBanned = world.Thread("出售账号", "正文", "丙");
    world.sim.ResetJournal();

    // A thread is banned with its opening post, read from page 1.
    Run(Op(ThreadItem(world, tid), QStringLiteral("兼职日结")));
    ASSERT_EQ(world.Requests("mod.ban").size(), 1u);
    EXPECT_NE(world.Requests("mod.ban").front().body.find("pid%5B%5D=" + std::to_string(world.Opening(tid).pid)),
              std::string::npos);
    // A thread item does not bring the post id here, so it costs exactly one page read before the
    // ban.
    EXPECT_EQ(world.Requests("web.post").size(), 1u);

    // Sub-posts that do not come take nothing from the post id.
    const uint64_t slow = world.Thread("刷单返利", "正文", "丁");
    world.sim.ResetJournal();
    // With the comments held back, the page itself still answers, and the opening post's id comes
    // from the page.
    HoldAnswers(world, {"web.comments"});
    Run(Op(ThreadItem(world, slow), QStringLiteral("刷单返利")));
    world.sim.SetFaults({});
    ASSERT_EQ(world.Requests("mod.ban").size(), 1u);
    EXPECT_NE(world.Requests("mod.ban").front().body.find("pid%5B%5D=" + std::to_string(world.Opening(slow).pid)),
              std::string::npos);

    // Without a readable page there is no post id: reported, then the client bans.
    auto item = ThreadItem(world, gone);
    // The thread is deleted directly on the forum and not through the engine. The item was made
    // beforehand, while the thread could still be read.
    ASSERT_EQ(world.forum->DeleteThread(QString::number(gone)), QStringLiteral("0"));
    // Also removes the journal entry of the deletion just made.
    world.sim.ResetJournal();
    Run(Op(std::move(item), QStringLiteral("代开发票")));
    EXPECT_TRUE(world.Requests("mod.ban").empty());
    EXPECT_EQ(world.Requests("client.ban").size(), 1u);
    // The failed lookup is logged first, then the ban that the client made in its place, so one
    // operation leaves two lines.
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("乙")),
                ElementsAre(QStringLiteral("<font color=red>封禁 </font>乙<font color=red> 失败！(获取帖子ID失败)</font>"),
                            QStringLiteral("<font color=red>封禁 </font>乙")));

    // The client interface on: no page is read, and a failure's retry names no post.
    *world.config.m_clientBanInterface = 1;
    world.sim.ResetJournal();
    ForceCode("74");
    Run(Op(ThreadItem(world, clientBanned), QStringLiteral("出售账号")));
    EXPECT_TRUE(world.Requests("web.post").empty());
    EXPECT_EQ(world.Requests("client.ban").size(), 1u);
    // The retry link is "bd:", the name, a comma and the post id. No page was read, so nothing
    // follows the comma.
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("丙")),
                ElementsAre(QStringLiteral("<font color=red>封禁 </font>丙<font color=red> 失败！错误代码：74(")
                            + GetTiebaErrorText(QStringLiteral("74"))
                            + QStringLiteral(")</font><a href=\"bd:丙,\">重试</a>")));
    // A refused ban must not count as done, or the author would be passed over from then on.
    EXPECT_FALSE(world.cache.m_bannedUser.Contains(QStringLiteral("丙")));
}

TEST_F(OperateEngineTest, AThreadReadFromTheListIsBannedWithItsOpeningPostWithoutAPageRead)
{
    *world.config.m_banID = 1;
    *world.config.m_delete = 0;
    const uint64_t tid = world.Thread("兼职日结", "正文", "甲");
    // The form body is percent-encoded: "%5B%5D" stands for "[]", so this is the field pid[] with
    // the opening post's id.
    const std::string pid = "pid%5B%5D=" + std::to_string(world.Opening(tid).pid);
    // The casts give both elements the same type, without which the braced list could not be
    // deduced.
    for (TiebaClawer* reader : {static_cast<TiebaClawer*>(&TiebaClawerWeb::GetInstance()),
                                static_cast<TiebaClawer*>(&TiebaClawerClient::GetInstance())}) {
        std::vector<ThreadInfo> threads;
        ASSERT_TRUE(reader->GetThreads(Q(world.sim.Forum().name), QStringLiteral("0"), threads));
        const auto thread = std::find_if(threads.begin(), threads.end(),
                                         [&](const ThreadInfo& t) { return t.tid == QString::number(tid); });
        ASSERT_NE(thread, threads.end());
        // Both rounds ban the same author. Without clearing the cache, the second reader's thread
        // would find the author already banned and send no request.
        world.cache.m_bannedUser.Clear();
        world.sim.ResetJournal();
        // Copies the thread just as the reader filled it in, since the opening post's id has to
        // come from there.
        Run(Op(std::make_unique<ThreadInfo>(*thread), QStringLiteral("兼职日结")));
        ASSERT_EQ(world.Requests("mod.ban").size(), 1u);
        EXPECT_NE(world.Requests("mod.ban").front().body.find(pid), std::string::npos);
        EXPECT_TRUE(world.Requests("web.post").empty());
        EXPECT_TRUE(world.Requests("client.pb").empty());
        EXPECT_TRUE(world.Requests("web.comments").empty());
    }
}

TEST_F(OperateEngineTest, NamesFromTheServiceCannotForgeARetryLink)
{
    *world.config.m_banID = 1;
    *world.config.m_delete = 0;
    auto post = std::make_unique<PostInfo>();
    post->tid = QStringLiteral("1");
    post->pid = QStringLiteral("2");
    post->floor = QStringLiteral("3");
    // The quote and bracket would close the href attribute, and the rest would open a link of its
    // own that reads as a request to delete thread 99.
    post->authorName = QStringLiteral("x\"><a href=\"dt:99\">");
    post->authorNameShow = QStringLiteral("<b>x</b>");
    // The retry link is written only for a failure, so the ban has to be refused.
    ForceCode("74");
    Run(Op(std::move(post), QStringLiteral("标题")));

    const QStringList lines = world.log.Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("href=\"dt:99\"")));
    // The name stays whole inside a single attribute, with quotes and angle brackets as entities;
    // the ",2" after it is the post id.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("href=\"bd:x&quot;&gt;&lt;a href=&quot;dt:99&quot;&gt;,2\"")));
    // The visible part uses authorNameShow, a different field, which needs the same escaping.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("<font color=red>封禁 </font>&lt;b&gt;x&lt;/b&gt;")));
}

TEST_F(OperateEngineTest, PausesAfterEachSuccessfulDeletionOnly)
{
    std::vector<std::chrono::milliseconds> pauses;
    std::mutex lock;
    // Replaces the real waiting: the pause is recorded and the engine goes on at once, so the test
    // takes no time over it.
    engine->SetPauser([&](std::chrono::milliseconds pause) {
        std::lock_guard<std::mutex> guard(lock);
        pauses.push_back(pause);
    });
    *world.config.m_deleteInterval = 0.5f;
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "加微信");
    world.Post(tid, "加微信");

    // A plan without retries: a refusal is a failure like any other.
    *world.config.m_retryRefusedOperations = 0;
    ForceCode("4011");
    // Index 0 is the opening post, so the replies start at 1. This deletion is refused and its
    // post stays, which keeps the second reply at index 2.
    Run(Op(PostItem(world.sim.Posts(tid)[1]), QStringLiteral("闲聊")));
    Run(Op(PostItem(world.sim.Posts(tid)[2]), QStringLiteral("闲聊")));

    std::lock_guard<std::mutex> guard(lock);
    // DeleteInterval is in seconds, so 0.5 becomes 500 ms. The single entry belongs to the second
    // deletion; the refused one added none.
    EXPECT_THAT(pauses, ElementsAre(std::chrono::milliseconds(500)));
}

TEST_F(OperateEngineTest, ShutdownFinishesTheOperationAtHandAndDropsTheRest)
{
    *world.config.m_deleteInterval = 60;
    const uint64_t tid = world.Thread("闲聊", "正文");
    for (int i = 0; i < 3; ++i)
        world.Post(tid, "加微信");
    Signal signal;
    int finished = -1;
    Listening done(g_postDeleteEvent, [&](const Operation&, int succeeded) { signal.Update([&] { finished = succeeded; }); });

    for (int i = 1; i <= 3; ++i)
        engine->AddOperation(Op(PostItem(world.sim.Posts(tid)[i]), QStringLiteral("闲聊")));
    // The first deletion is made; the engine now sits in its minute-long pause.
    ASSERT_TRUE(WaitUntil([&] { return !world.log.Lines().isEmpty(); }));

    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    // The bound lies well below the 60-second pause, so it can be met only if the shutdown
    // interrupts the pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the pause held up the shutdown";
    // Can be read without the signal's lock, as the engine and its threads are gone.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 1u);
}

TEST_F(OperateEngineTest, IsIdleOnlyWhenEverythingHandedInIsDone)
{
    EXPECT_TRUE(engine->WaitUntilIdle(0ms)) << "a new engine has nothing to do";

    // Each gate holds its thread until the test opens it.
    Signal gates;
    // Each pair is a flag that the engine thread has arrived and one that lets it go on. The open
    // flags are never set back, so the second operation passes both gates without stopping.
    bool asking = false, confirmOpen = false;
    bool pausing = false, pauseOpen = false;
    Listening confirm(g_comfirmEvent, [&](const Operation&, int&) {
        gates.Update([&] { asking = true; });
        gates.WaitFor([&] { return confirmOpen; });
    });
    engine->SetPauser([&](std::chrono::milliseconds) {
        gates.Update([&] { pausing = true; });
        gates.WaitFor([&] { return pauseOpen; });
    });
    std::atomic<int> deleted{0};
    Listening done(g_postDeleteEvent, [&](const Operation&, int succeeded) { deleted += succeeded; });

    *world.config.m_confirm = 1;
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "加微信");
    world.Post(tid, "加微信");
    engine->AddConfirm(Op(PostItem(world.sim.Posts(tid)[1]), QStringLiteral("闲聊")));
    engine->AddConfirm(Op(PostItem(world.sim.Posts(tid)[2]), QStringLiteral("闲聊")));

    // The first is being confirmed, the second waits behind it.
    ASSERT_TRUE(gates.WaitFor([&] { return asking; }));
    // A short limit is enough, because the gate is still closed and the answer cannot change while
    // waiting.
    EXPECT_FALSE(engine->WaitUntilIdle(20ms)) << "a confirmation being asked is work";
    gates.Update([&] { confirmOpen = true; });

    // The first is deleted and its pause holds the operation thread, while
    // nothing is queued any more (the confirmation thread may be done).
    ASSERT_TRUE(gates.WaitFor([&] { return pausing; }));
    EXPECT_FALSE(engine->WaitUntilIdle(20ms)) << "an operation in its pause is work";

    // Opened from another thread: a wait without a time limit ends when the
    // last operation does.
    std::thread open([&] { gates.Update([&] { pauseOpen = true; }); });
    EXPECT_TRUE(engine->WaitUntilIdle());
    open.join();
    // Each successful deletion adds 1. A sum of 1 would mean the wait had ended while the second
    // operation was still on its way from the confirmation to the deletion.
    EXPECT_EQ(deleted, 2) << "idle before every operation had run to its end";
    EXPECT_TRUE(world.sim.Posts(tid, true)[1].deleted);
    EXPECT_TRUE(world.sim.Posts(tid, true)[2].deleted);
}

TEST_F(OperateEngineTest, DroppedOperationsLeaveTheEngineIdle)
{
    // Nothing to do: dropped by whichever thread receives them, unasked.
    *world.config.m_delete = 0;
    *world.config.m_confirm = 1;
    std::atomic<int> asked{0};
    Listening confirm(g_comfirmEvent, [&](const Operation&, int&) { ++asked; });
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "加微信");

    // Handed in at both entrances, since each queue has its own thread and either must drop the
    // operation and still count it as finished. Otherwise the wait below would run out.
    engine->AddConfirm(Op(PostItem(world.sim.Posts(tid)[1]), QStringLiteral("闲聊")));
    engine->AddOperation(Op(PostItem(world.sim.Posts(tid)[1]), QStringLiteral("闲聊")));
    // Without an item nothing can be done either.
    engine->AddConfirm(Operation());
    engine->AddOperation(Operation());
    EXPECT_TRUE(engine->WaitUntilIdle(PATIENCE));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ModerationRequests(), 0u);
}

TEST(OperateEngineIdle, ShutdownOfAnIdleEngineIsPrompt)
{
    // Both threads wait on empty queues; destroying must wake and join them.
    for (int i = 0; i < 20; ++i)
        TestOperate engine;
}

}  // namespace

TEST_F(OperateEngineTest, AStopCutsTheOperationUnderWayShortAndDropsTheRest)
{
    *world.config.m_banID = 1;
    *world.config.m_defriend = 1;
    *world.config.m_defriendTrigCount = 1;
    const uint64_t tid = world.Thread("闲聊", "正文");
    world.Post(tid, "出售账号", "号贩子");
    world.Post(tid, "出售账号", "号贩子");
    // The ban, the first of the three steps, never gets an answer.
    HoldAnswersUntilStopped(world, {"mod.ban"});
    for (int i = 1; i <= 2; ++i)
        engine->AddOperation(Op(PostItem(world.sim.Posts(tid)[i]), QStringLiteral("闲聊")));
    // The stop has to come while the request is under way; sent earlier, it would only drop queued
    // operations.
    ASSERT_TRUE(WaitUntil([&] { return Held(world, "mod.ban"); }));

    engine->StopOperations();
    // Without the stop reaching the request, this waits for its hour.
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));
    // The one request is the held ban: no blacklisting or deletion followed it, and the second
    // operation sent nothing.
    EXPECT_EQ(ModerationRequests(), 1u);
    // The ban cut off is told like any that got no answer, with its retry link.
    ASSERT_EQ(world.log.Lines().size(), 1);
    EXPECT_TRUE(world.log.Lines().front().startsWith(QStringLiteral("<font color=red>封禁 </font>号贩子")));
    EXPECT_TRUE(world.log.Lines().front().contains(QStringLiteral("错误代码：-65536(超时)")));
    EXPECT_TRUE(world.log.Lines().front().contains(QStringLiteral("\">重试</a>")));

    // Resumed, the engine carries out what it is handed as before.
    world.sim.SetFaults({});
    // The faults are cleared first, or the next ban would be held again.
    engine->ResumeOperations();
    Run(Op(PostItem(world.sim.Posts(tid)[2]), QStringLiteral("闲聊")));
    // The ban that was cut off and the new one. Getting no answer did not mark the author as
    // banned.
    EXPECT_EQ(world.Requests("mod.ban").size(), 2u);
    EXPECT_EQ(world.Requests("mod.blacklist").size(), 1u);
    EXPECT_EQ(world.Requests("mod.deletePost").size(), 1u);
}

TEST_F(OperateEngineTest, TheBanCarriesThePlansTermsWhole)
{
    *world.config.m_banID = 1;
    *world.config.m_delete = 0;
    const uint64_t tid = world.Thread("闲聊", "正文");
    // The reasons contain characters with a meaning in a form body. Sent unencoded, the second
    // would be cut at its first "&" and bring in day and reason fields of its own, so the ban
    // would not have 10 days.
    const struct {
        int days;
        const char* reason;
    } cases[] = {
        {3, "发布广告 & 刷屏"},
        {10, "a=b&day=1&reason=x"},
        {1, "100% 广告+灌水 #1"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.reason);
        const std::string author = world.User(std::string("刷屏") + std::to_string(row.days));
        world.Post(tid, "灌水", author);
        world.config.OnChange();
        *world.config.m_banDuration = row.days;
        *world.config.m_banReason = QString::fromUtf8(row.reason);
        world.config.PostChange();
        Run(Op(PostItem(world.sim.Posts(tid).back()), QStringLiteral("闲聊")));
        // Bans pile up over the rounds, so the newest is the last one.
        const std::vector<forumsim::BanRecord> bans = world.sim.Forum().bans;
        ASSERT_FALSE(bans.empty());
        EXPECT_EQ(bans.back().userName, author);
        EXPECT_EQ(bans.back().reason, row.reason);
        EXPECT_EQ(bans.back().days, row.days);
    }
}

namespace {

TEST(AuthorKeyTest, TheNameElseTheIdElseThePortraitNeverAnEmptyKeyForSomeone)
{
    // The name is used as it is, while the two substitutes get a "#": the id 11 gives "#11", which
    // differs from the key of a user named "11". An id that is empty, "0" or "null" counts as
    // none. From the portrait address comes the last part of the path without its query, so
    // "tb.1.abc?t=1" gives "#tb.1.abc". The last row's image has another path and identifies
    // nobody, so the key stays empty.
    const struct {
        const char* name;
        const char* id;
        const char* portrait;
        const char* key;
    } cases[] = {
        {"甲", "11", "http://p.test/sys/portrait/item/abc", "甲"},
        {"", "11", "http://p.test/sys/portrait/item/abc", "#11"},
        {"", "null", "http://p.test/sys/portrait/item/tb.1.abc?t=1", "#tb.1.abc"},
        {"", "", "http://p.test/sys/portrait/item/abc", "#abc"},
        {"", "0", "", ""},
        {"", "null", "http://p.test/tb/static-pb/img/head_80.jpg", ""},
    };
    for (const auto& row : cases) {
        PostInfo post;
        post.authorName = QString::fromUtf8(row.name);
        post.authorId = QString::fromUtf8(row.id);
        post.authorPortraitUrl = QString::fromUtf8(row.portrait);
        EXPECT_EQ(AuthorKey(post), QString::fromUtf8(row.key)) << row.id << " " << row.portrait;
    }
}

}  // namespace
