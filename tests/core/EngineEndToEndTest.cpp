// Both engines moderating a simulated forum of 200 threads with a plan of
// several illegal rules and one trusted rule, as a moderator would run them:
// what is deleted and banned, what is read in later passes, declined
// confirmations, and faults of the service.

#include "EngineTestSupport.h"

#include <core/FloorCondition.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/Rule.h>

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <ctime>
#include <map>
#include <set>

using namespace engine_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

enum class Kind { Thread, Post, SubPost };

struct Spam {
    Kind kind;
    uint64_t tid;
    uint64_t id;  // tid, pid or cid
    std::string author;
    bool wholeThread;  // a thread, or an opening post
};

std::shared_ptr<CConditionParam> Keyword(int range, const char* text, bool regex = false)
{
    auto keyword = std::make_shared<CKeywordParam>();
    keyword->m_range = range;
    keyword->m_keyword.Set(QString::fromUtf8(text), regex, false);
    return keyword;
}

std::shared_ptr<CConditionParam> Level(int op, int level)
{
    auto param = std::make_shared<CLevelParam>();
    param->m_operator = op;
    param->m_level = level;
    return param;
}

std::shared_ptr<CConditionParam> Floor(int op, int floor)
{
    auto param = std::make_shared<CFloorParam>();
    param->m_operator = op;
    param->m_floor = floor;
    return param;
}

template <class Rule>
Rule MakeRule(const char* name, std::vector<std::shared_ptr<CConditionParam>> conditions)
{
    Rule rule;
    rule.m_name = QString::fromUtf8(name);
    rule.m_conditions = std::move(conditions);
    return rule;
}

// A forum of 200 threads: 150 older ones, then 50 recent ones that fill the
// first list page, where the spam is. Every spam item is known, and so is
// every ordinary item that looks like spam without being it.
class SpamForum {
public:
    explicit SpamForum(EngineWorld& world) : m_world(world)
    {
        moderator = world.sim.Account(forumsim::Role::Chief).userName;
        const int64_t now = std::time(nullptr);
        int64_t time = now - 40 * 86400;
        for (int i = 0; i < 150; ++i)
            Ordinary(i, time += 60);
        time = now - 5 * 86400;
        for (int i = 150; i < 194; ++i)
            Ordinary(i, time += 60);

        // Whole threads: titles, and an opening post (its deletion is the thread's).
        SpamThread("代开发票，速来", "spam_a", time += 60);
        SpamThread("全网最低价，代开发票", "spam_b", time += 60);
        const uint64_t opening = Thread("【求助】电脑开不了机", "有意者联系QQ：12345678", "spam_c", time += 60);
        m_spam.push_back({Kind::Post, opening, m_world.Opening(opening).pid, "spam_c", true});

        // A long thread: spam on each of its three pages, in posts and sub-posts.
        longThread = Thread("【讨论】大家的周末", "周末愉快", "网友甲", time += 60);
        for (int floor = 2; floor <= 70; ++floor) {
            time += 1;
            if (floor == 5) {
                const uint64_t pid = Post(longThread, "同意楼上", "网友乙", time);
                SpamSubPost(longThread, pid, "兼职日结，名额有限", "spam_a", time);
            } else if (floor == 40) {
                SpamPost(longThread, "详情请咨询QQ：98765432", "spam_d", time);
            } else if (floor == 65) {
                SpamPost(longThread, "看看这个 http://tuiguang-abc.example/x", "spam_e", time);
            } else {
                Post(longThread, "路过看看", "网友丙", time);
            }
        }

        // Recent threads with spam replies among ordinary ones.
        const uint64_t chat = Thread("【闲聊】今天吃什么", "大家说说", "网友乙", time += 60);
        SpamPost(chat, "加我QQ：55667788", "spam_a", time += 1);
        SpamPost(chat, "求互粉，互粉必回", "spam_b", time += 1);
        // Look-alikes that no rule may take: a trusted moderator quoting spam,
        // a link of a seasoned member, a newcomer without a link, an opening
        // post asking for followers.
        Post(chat, "联系QQ：12345678 的广告一律删除", moderator, time += 1);
        Post(chat, "参考 http://tuiguang-abc.example/y 的说法", "网友甲", time += 1);
        Post(chat, "新人报到", "新人", time += 1);
        const uint64_t follow = Thread("【交友】求互粉", "求互粉，新人求关注", "网友丙", time += 60);
        const uint64_t reply = Post(follow, "欢迎欢迎", "网友甲", time += 1);
        SpamSubPost(follow, reply, "求互粉", "spam_e", time += 1);
    }

    // The plan: several illegal rules and one trusted rule.
    void ApplyPlan(CKVNCoreConfig& config) const
    {
        std::lock_guard<std::mutex> lock(config.m_optionsLock);
        config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
            "标题广告", {Keyword(CKeywordParam::TITLE, "代开发票")}));
        config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
            "联系方式", {Keyword(CKeywordParam::POST_CONTENT, "QQ[:：]?\\d{6,11}", true)}));
        config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
            "楼中楼广告", {Keyword(CKeywordParam::LZL_CONTENT, "兼职日结")}));
        config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
            "新号外链", {Level(CLevelParam::LESS_EQUAL, 1), Keyword(CKeywordParam::POST_CONTENT, "tuiguang")}));
        config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
            "回复求粉", {Floor(CFloorParam::GREATER_EQUAL, 2), Keyword(CKeywordParam::ALL_CONTENT, "求互粉")}));
        const std::string shown = m_world.sim.FindUser(moderator)->nameShow;
        config.m_trustedRules->push_back(MakeRule<CRule>("吧务", {Keyword(CKeywordParam::AUTHOR, shown.c_str())}));
    }

    const std::vector<Spam>& Items() const { return m_spam; }
    // Authors with at least `count` spam items.
    std::set<std::string> Repeaters(size_t count) const
    {
        std::map<std::string, size_t> items;
        for (const Spam& spam : m_spam)
            ++items[spam.author];
        std::set<std::string> found;
        for (const auto& [author, n] : items)
            if (n >= count)
                found.insert(author);
        return found;
    }

    // What the simulator's journal says was deleted, as "thread 123" and the like.
    static std::string Deletion(const Spam& spam)
    {
        switch (spam.kind) {
        case Kind::Thread:
            return "deleted thread " + std::to_string(spam.id);
        case Kind::Post:
            return spam.wholeThread ? "deleted thread " + std::to_string(spam.tid) : "deleted post " + std::to_string(spam.id);
        default:
            return "deleted sub-post " + std::to_string(spam.id);
        }
    }

    std::string moderator;
    uint64_t longThread = 0;

    uint64_t SpamPost(uint64_t tid, const std::string& body, const std::string& author, int64_t time)
    {
        const uint64_t pid = Post(tid, body, author, time);
        m_spam.push_back({Kind::Post, tid, pid, author, false});
        return pid;
    }

private:
    void Ordinary(int i, int64_t time)
    {
        const uint64_t tid = Thread("【日常】第" + std::to_string(i) + "帖", "今天天气不错", "网友甲", time);
        for (int k = 0; k < i % 4; ++k)
            Post(tid, k == 1 ? "发票怎么开？" : "顶一下", k % 2 ? "网友乙" : "新人", time + 1 + k);
    }
    uint64_t Thread(const std::string& title, const std::string& body, const std::string& author, int64_t time)
    {
        return m_world.sim.AddThread({{}, Author(author), title, {forumsim::Piece::MakeText(body)}, {}, time});
    }
    uint64_t Post(uint64_t tid, const std::string& body, const std::string& author, int64_t time)
    {
        std::vector<forumsim::Piece> content;
        const size_t link = body.find("http://");
        if (link == std::string::npos) {
            content.push_back(forumsim::Piece::MakeText(body));
        } else {
            content.push_back(forumsim::Piece::MakeText(body.substr(0, link)));
            content.push_back(forumsim::Piece::MakeLink(body.substr(link, body.find(' ', link) - link)));
        }
        return m_world.sim.AddPost({tid, Author(author), content, {}, time});
    }
    void SpamThread(const std::string& title, const std::string& author, int64_t time)
    {
        const uint64_t tid = Thread(title, "正文见图", author, time);
        m_spam.push_back({Kind::Thread, tid, tid, author, true});
    }
    void SpamSubPost(uint64_t tid, uint64_t pid, const std::string& body, const std::string& author, int64_t time)
    {
        const uint64_t cid = m_world.sim.AddSubPost({tid, pid, Author(author), {forumsim::Piece::MakeText(body)}, {}, time});
        m_spam.push_back({Kind::SubPost, tid, cid, author, false});
    }
    std::string Author(const std::string& name)
    {
        if (name == moderator)
            return name;
        // Spammers and newcomers are level 1; members have been around.
        const bool fresh = name.rfind("spam_", 0) == 0 || name == "新人";
        return m_world.User(name, fresh ? 1 : 6);
    }

    EngineWorld& m_world;
    std::vector<Spam> m_spam;
};

class EngineEndToEndTest : public ::testing::Test {
protected:
    EngineEndToEndTest() : forum(world)
    {
        forum.ApplyPlan(world.config);
        *world.config.m_confirm = 0;
        *world.config.m_delete = 1;
        *world.config.m_banID = 1;
        *world.config.m_banTrigCount = 2;
        *world.config.m_scanPageCount = 5;
        *world.config.m_threadCount = 4;
        world.sim.ResetJournal();
    }
    ~EngineEndToEndTest() override { scan.reset(); }

    // One pass, and everything it handed over done.
    void Pass()
    {
        RunPasses(*scan, 1);
        ASSERT_TRUE(drain.Drain(CKVNOperate::GetInstance()));
    }
    std::vector<std::string> Details(const std::string& prefix) const { return world.Details(prefix); }
    std::vector<std::string> ExpectedDeletions() const
    {
        std::vector<std::string> expected;
        for (const Spam& spam : forum.Items())
            expected.push_back(SpamForum::Deletion(spam));
        return expected;
    }

    EngineWorld world{EngineWorld::Options(0)};
    SpamForum forum;
    OperationDrain drain;
    std::unique_ptr<TestScan> scan = std::make_unique<TestScan>();
};

TEST_F(EngineEndToEndTest, DeletesTheSpamBansRepeatersAndThenReadsOnlyWhatChanged)
{
    Pass();

    // Exactly the spam, each in its own form, and bans for the repeaters.
    std::vector<std::string> deletions = Details("mod.delete");
    EXPECT_THAT(deletions, UnorderedElementsAreArray(ExpectedDeletions()));
    std::vector<std::string> bans;
    for (const std::string& author : forum.Repeaters(2))
        bans.push_back("banned " + author + " for 1 days");
    EXPECT_THAT(Details("mod.ban"), UnorderedElementsAreArray(bans));
    EXPECT_FALSE(bans.empty());
    for (const Spam& spam : forum.Items())
        EXPECT_EQ(world.sim.Thread(spam.tid)->deleted, spam.wholeThread) << spam.tid;
    // One line per judged item and per result.
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("触发违规规则")).size(), static_cast<int>(forum.Items().size()));
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("<font color=red>删除 </font>")).size(),
              static_cast<int>(forum.Items().size()));
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("<font color=red>封禁 </font>")).size(), static_cast<int>(bans.size()));

    // The deleted threads made room on the list page for older ones, which
    // are read once; after that a pass with nothing new reads the list alone.
    world.sim.ResetJournal();
    Pass();
    EXPECT_THAT(Details("mod."), IsEmpty());
    world.sim.ResetJournal();
    Pass();
    std::vector<std::string> endpoints;
    for (const forumsim::JournalEntry& entry : world.sim.Journal())
        endpoints.push_back(entry.endpoint);
    EXPECT_THAT(endpoints, ElementsAre("web.forum"));

    // New spam in the long thread: page 1 and the last page are read, nothing else.
    world.sim.ResetJournal();
    const uint64_t pid = forum.SpamPost(forum.longThread, "客服QQ：11223344", "spam_f", std::time(nullptr));
    Pass();
    std::vector<std::string> pages;
    for (const forumsim::JournalEntry& entry : world.sim.Journal())
        if (entry.endpoint == "web.post") {
            EXPECT_EQ(entry.path, "/p/" + std::to_string(forum.longThread));
            pages.push_back(entry.query.substr(0, entry.query.find('&')));
        }
    EXPECT_THAT(pages, ElementsAre("pn=1", "pn=3"));
    EXPECT_THAT(Details("mod."), ElementsAre("deleted post " + std::to_string(pid)));
}

TEST_F(EngineEndToEndTest, DeclinedItemsAreRememberedAndNotJudgedAgain)
{
    *world.config.m_confirm = 1;
    std::atomic<int> asked{0};
    Listening decline(g_comfirmEvent, [&](const Operation& op, int& result) {
        ++asked;
        result = 0;
    });
    Pass();

    EXPECT_THAT(Details("mod."), IsEmpty());
    EXPECT_EQ(asked, static_cast<int>(forum.Items().size()));
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("<font color=green>忽略 </font>")).size(),
              static_cast<int>(forum.Items().size()));
    std::set<int64_t> threads;
    std::set<int64_t> posts;
    std::set<int64_t> subPosts;
    for (const Spam& spam : forum.Items())
        (spam.kind == Kind::Thread ? threads : spam.kind == Kind::Post ? posts : subPosts).insert(static_cast<int64_t>(spam.id));
    EXPECT_EQ(world.cache.m_ignoredTID.Snapshot(), threads);
    EXPECT_EQ(world.cache.m_ignoredPID.Snapshot(), posts);
    EXPECT_EQ(world.cache.m_ignoredLZLID.Snapshot(), subPosts);

    // Saved and loaded again, as at the next start; every thread is read anew.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cache.xml"));
    ASSERT_TRUE(world.cache.Save(path));
    ASSERT_TRUE(world.cache.Load(path));
    world.cache.m_reply.Clear();
    std::atomic<int> judged{0};
    Listening t(g_checkThreadIllegalEvent, [&](const ThreadInfo& thread, int&, QString&, int&, int&, int&) {
        judged += threads.count(thread.tid.toLongLong()) != 0;
    });
    Listening p(g_checkPostIllegalEvent, [&](const PostInfo& post, int&, QString&, int&, int&, int&) {
        judged += posts.count(post.pid.toLongLong()) != 0;
    });
    asked = 0;
    world.log.Clear();
    Pass();
    EXPECT_EQ(judged, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("忽略")), IsEmpty());
}

TEST_F(EngineEndToEndTest, AReplyThatBringsBackTheCountADeletionLoweredIsRead)
{
    Pass();
    // A spammer's sub-post is deleted; his next one, under another floor,
    // gives the thread the reply count and the last replier the scan saw.
    const uint64_t tid = world.Thread("【闲聊】周末去哪", "大家推荐一下", "网友甲");
    const uint64_t first = world.Post(tid, "去公园", "网友乙");
    const uint64_t second = world.Post(tid, "去爬山", "网友丙");
    world.SubPost(tid, first, "兼职日结，私聊", "spam_f");
    Pass();
    ASSERT_EQ(world.sim.SubPosts(tid, first, true).size(), 1u);
    ASSERT_TRUE(world.sim.SubPosts(tid, first, true).front().deleted);
    const uint64_t again = world.SubPost(tid, second, "兼职日结，名额有限", "spam_f");

    Pass();
    EXPECT_TRUE(world.sim.SubPosts(tid, second, true).front().deleted) << "sub-post " << again << " was never read";
}

TEST_F(EngineEndToEndTest, AReplyDeletedWhileItsThreadIsStillReadLeavesTheThreadToBeReadAgain)
{
    Pass();
    const uint64_t tid = world.Thread("【闲聊】周末去哪", "大家推荐一下", "网友甲");
    const uint64_t first = world.Post(tid, "去公园", "网友乙");
    const uint64_t second = world.Post(tid, "去爬山", "网友丙");
    const uint64_t ordinary = world.SubPost(tid, second, "我也想去", "网友丁");
    world.SubPost(tid, first, "兼职日结，私聊", "spam_f");
    const auto spamDeleted = [&] {
        const auto under = world.sim.SubPosts(tid, first, true);
        return !under.empty() && under.front().deleted;
    };
    // Sub-posts are judged floor by floor: the spam under the first floor is
    // handed over, and the judging of the one under the second waits until
    // it is deleted, as a quick deletion overtakes a slow read.
    const int waiting = g_checkLzlIllegalEvent.AddListener([&](const LzlInfo& lzl, int&, QString&, int&, int&, int&) {
        if (lzl.commentId.toULongLong() == ordinary) {
            EXPECT_TRUE(WaitUntil(spamDeleted));
        }
    });
    Pass();
    g_checkLzlIllegalEvent.DeleteListener(waiting);
    ASSERT_TRUE(spamDeleted());

    // The spammer's next sub-post gives the thread the reply count and the
    // last replier it was listed with when the read began.
    const uint64_t again = world.SubPost(tid, second, "兼职日结，名额有限", "spam_f");
    Pass();
    const auto underSecond = world.sim.SubPosts(tid, second, true);
    ASSERT_EQ(underSecond.size(), 2u);
    EXPECT_TRUE(underSecond.back().deleted) << "sub-post " << again << " was never read";
}

TEST_F(EngineEndToEndTest, FaultsAreReportedAndNothingIsLost)
{
    // Slow answers, post pages that time out now and then, and the service
    // refusing the first two deletions, which a plan without retries leaves
    // to the moderator.
    *world.config.m_banID = 0;
    *world.config.m_retryRefusedOperations = 0;
    SetHTTPTimeLimit(300);
    forumsim::FaultSettings faults;
    faults.latencyMs = 5;
    faults.noAnswerShare = 0.3;
    faults.holdMs = 500;
    faults.endpoints = {"web.post"};
    faults.forcedModerationCode = "4011";
    faults.forcedModerationCount = 2;
    world.sim.SetFaults(faults);
    Pass();
    EXPECT_FALSE(world.log.LinesWith(QStringLiteral("获取贴子列表失败")).isEmpty());

    // What was skipped is read again once the service answers; a refusal
    // is reported with its retry link and left to the user.
    world.sim.SetFaults({});
    for (int pass = 0; pass < 3; ++pass)
        Pass();

    const QStringList refused = world.log.LinesWith(QStringLiteral("删除失败！错误代码：4011("));
    const QStringList done = world.log.LinesWith(QStringLiteral("<font color=red>删除 </font>"));
    EXPECT_EQ(refused.size(), 2);
    for (const QString& line : refused)
        EXPECT_TRUE(line.contains(QStringLiteral("\">重试</a>"))) << S(line);
    // Every item came to an end: deleted, or refused with a retry link.
    EXPECT_EQ(done.size() + refused.size(), static_cast<int>(forum.Items().size()));
    EXPECT_EQ(Details("mod.delete").size(), forum.Items().size());
}

TEST_F(EngineEndToEndTest, StopDuringASlowPassAbortsTheRequestsInFlightAndStartsNoMore)
{
    // Only the scan talks to the service here.
    Listening veto(g_preOperateEvent, [](const Operation&, int& result) { result = 0; });
    forumsim::FaultSettings faults;
    faults.latencyMs = 100;
    world.sim.SetFaults(faults);
    scan->StartScan(QStringLiteral("1"));
    ASSERT_TRUE(WaitUntil([&] { return world.Requests("web.post").size() >= 2; }));
    scan->StopScan();
    ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }, 20s));

    ExpectNoRequestAfterNow(world, "web.");
    // Far from the whole list: the workers stopped between threads.
    EXPECT_LT(world.Requests("web.post").size(), 40u);
    // A read the stop cut off is no failure of the service.
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")), IsEmpty());
    EXPECT_EQ(world.log.Lines().last(), QStringLiteral("<font color=green>扫描结束</font>"));
    ASSERT_TRUE(drain.Drain(CKVNOperate::GetInstance()));
}

}  // namespace
