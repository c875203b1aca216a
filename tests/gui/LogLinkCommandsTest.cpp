// The retry links of the log, carried out against the forum simulator: each
// command repeats its request and says in the log whether it worked.

#include "GuiTestSupport.h"

#include "../support/RecordingLog.h"
#include "../support/SimulatedForumTest.h"

#include <gui/ExplorerLog.h>
#include <gui/LogLinkCommands.h>

#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNOperate.h>

#include <forumsim/Simulator.h>

#include <QTextBrowser>

#include <algorithm>

#include <functional>
#include <mutex>
#include <optional>

using namespace gui_test;

namespace {

// The same name is given to the base fixture and used later to look up bans and the blacklist in
// the simulator, so the two uses must stay equal.
const char* const FORUM = "链接吧";
// Log lines are compared whole, colour markup included, so a change to the wording or the tag in
// the commands has to be repeated here.
const QString DELETED = QStringLiteral("<font color=green>删除成功！</font>");
const QString NOT_DELETED = QStringLiteral("<font color=red>删除失败！</font>");

class LogLinkCommandsTest : public SimulatedForumTest {
protected:
    LogLinkCommandsTest() : SimulatedForumTest(FORUM, 30, 11) {}

    void SetUp() override
    {
        // A fatal failure in the base SetUp leaves only that function, so it has to be asked for
        // here before the test goes on with a half-built fixture.
        SimulatedForumTest::SetUp();
        if (HasFatalFailure())
            return;
        g_pLog = &log;
    }

    void TearDown() override
    {
        // The global points at a member of this fixture, which dies with the test; it must not
        // outlive it.
        g_pLog = nullptr;
        SimulatedForumTest::TearDown();
    }

    // Clicks the link; returns the result the listener left.
    int Click(const QString& url)
    {
        // Starting from 1 makes the two outcomes visible: 0 afterwards means the command took the
        // link as its own, 1 that it left the link to others.
        int result = 1;
        RunLogLinkCommand(url, result);
        return result;
    }

    // The moderation requests the simulator received since seq.
    std::vector<forumsim::JournalEntry> Moderation(uint64_t seq) const { return Requests(seq, "mod."); }

    // A thread with a second floor that has a sub-post.
    struct Items {
        forumsim::ThreadRecord thread;
        forumsim::PostRecord post;
        forumsim::SubPostRecord subPost;
    };
    // Returns copies of the first match in the simulator's order. They show the state at the time
    // of the search, so the tests ask the simulator again to learn whether something has been
    // deleted. The default 0 skips nothing as long as no thread has that id.
    std::optional<Items> FindItems(uint64_t skipTid = 0) const
    {
        for (const forumsim::ThreadRecord& thread : sim->Threads()) {
            if (thread.tid == skipTid)
                continue;
            for (const forumsim::PostRecord& post : sim->Posts(thread.tid)) {
                const auto subPosts = sim->SubPosts(thread.tid, post.pid);
                // The floor test leaves out the opening post, and the emptiness test has to come
                // before front().
                if (post.floor > 1 && !subPosts.empty())
                    return Items{thread, post, subPosts.front()};
            }
        }
        return std::nullopt;
    }

    RecordingLog log;
};

// A pid that is not listed gives false, so a post that vanished from the list instead of being
// marked would fail the check after the click.
bool PostDeleted(const forumsim::Simulator& sim, uint64_t tid, uint64_t pid)
{
    for (const forumsim::PostRecord& post : sim.Posts(tid, true)) {
        if (post.pid == pid)
            return post.deleted;
    }
    return false;
}

// The sub-post is found by its cid alone; 0 stands where FindItems passes a post's pid.
bool SubPostDeleted(const forumsim::Simulator& sim, uint64_t tid, uint64_t cid)
{
    for (const forumsim::SubPostRecord& subPost : sim.SubPosts(tid, 0, true)) {
        if (subPost.cid == cid)
            return subPost.deleted;
    }
    return false;
}

TEST_F(LogLinkCommandsTest, DeletionLinksDeleteOnceAndThenReportTheFailure)
{
    const std::optional<Items> items = FindItems();
    ASSERT_TRUE(items);
    // The thread to delete is a different one, so the sub-post and post cases do not depend on it.
    // Within the first thread the sub-post goes before the post that holds it, which keeps both
    // present until their own link is clicked.
    const std::optional<Items> other = FindItems(items->thread.tid);
    ASSERT_TRUE(other);
    const uint64_t tid = items->thread.tid;
    const QString t = QString::number(tid);
    const struct {
        const char* what;
        QString link;
        std::function<bool()> deleted;
    } cases[] = {
        {"sub-post", QStringLiteral("dl:%1,%2").arg(t).arg(items->subPost.cid),
         [&] { return SubPostDeleted(*sim, tid, items->subPost.cid); }},
        {"post", QStringLiteral("dp:%1,%2").arg(t).arg(items->post.pid),
         [&] { return PostDeleted(*sim, tid, items->post.pid); }},
        {"thread", QStringLiteral("dt:%1").arg(other->thread.tid),
         [&] { return sim->Thread(other->thread.tid)->deleted; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.deleted());
        // The result is 0 for the refused second click as well: it says that the link was handled,
        // and only the log tells success from failure.
        EXPECT_EQ(Click(c.link), 0);
        EXPECT_TRUE(c.deleted());
        EXPECT_EQ(log.Take(), std::vector<QString>{DELETED});
        // Gone already: the service refuses, and the log says so.
        EXPECT_EQ(Click(c.link), 0);
        EXPECT_EQ(log.Take(), std::vector<QString>{NOT_DELETED});
    }
}

TEST_F(LogLinkCommandsTest, BanLinksUseTheClientInterfaceWhenAskedOrWithoutAPostId)
{
    // Three authors and a post of each, so that no one is banned twice.
    std::vector<forumsim::PostRecord> posts;
    for (const forumsim::ThreadRecord& thread : sim->Threads()) {
        for (const forumsim::PostRecord& post : sim->Posts(thread.tid)) {
            // Keeps the first post of each new author until there are three. Authors A, A, B, C, D
            // in that order give one post each of A, B and C.
            const bool known = std::any_of(posts.begin(), posts.end(),
                                           [&](const forumsim::PostRecord& p) { return p.author == post.author; });
            if (!known && posts.size() < 3)
                posts.push_back(post);
        }
    }
    // The two lambdas below index 0 to 2 without a check of their own.
    ASSERT_EQ(posts.size(), 3u);
    auto user = [&](int n) { return QString::fromStdString(posts[size_t(n)].author); };
    auto pid = [&](int n) { return QString::number(posts[size_t(n)].pid); };
    // The web route is expected only when the setting is 0 and the link has a post id. The second
    // link ends in a comma with nothing after it, and the third has an id but the setting is 1;
    // both go through the client.
    const struct {
        int clientBanInterface;
        QString link;
        QString user;
        const char* through;
    } cases[] = {
        {0, QStringLiteral("bd:%1,%2").arg(user(0), pid(0)), user(0), "web"},
        {0, QStringLiteral("bd:%1,").arg(user(1)), user(1), "client"},
        {1, QStringLiteral("bd:%1,%2").arg(user(2), pid(2)), user(2), "client"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        plan.m_clientBanInterface = c.clientBanInterface;
        const size_t bansBefore = sim->Forum(FORUM).bans.size();
        EXPECT_EQ(Click(c.link), 0);
        const auto bans = sim->Forum(FORUM).bans;
        // Exactly one more ban than before means that back() is the one this click made, and that
        // the list is not empty.
        ASSERT_EQ(bans.size(), bansBefore + 1);
        EXPECT_EQ(bans.back().userName, c.user.toStdString());
        EXPECT_EQ(bans.back().through, c.through);
        EXPECT_EQ(bans.back().days, 1);
        EXPECT_EQ(log.Take(), std::vector<QString>{QStringLiteral("<font color=green>封禁成功！</font>")});
    }
    // A refusal of the service is logged as a failure.
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "1211068";
    sim->SetFaults(faults);
    // The last row left the setting at 1, so this link now takes the client route although it has
    // a post id. The forced code makes the service refuse whatever bans exist already.
    EXPECT_EQ(Click(cases[0].link), 0);
    EXPECT_EQ(log.Take(), std::vector<QString>{QStringLiteral("<font color=red>封禁失败！</font>")});
}

TEST_F(LogLinkCommandsTest, ABlacklistLinkAddsTheUser)
{
    const std::optional<Items> items = FindItems();
    ASSERT_TRUE(items);
    // Unlike the ban links, which carry a user name, this one carries the author's numeric id, and
    // the blacklist is searched for that id.
    EXPECT_EQ(Click(QStringLiteral("df:%1").arg(items->post.authorId)), 0);
    const auto blacklist = sim->Forum(FORUM).blacklist;
    EXPECT_NE(std::find(blacklist.begin(), blacklist.end(), items->post.authorId), blacklist.end());
    EXPECT_EQ(log.Take(), std::vector<QString>{QStringLiteral("<font color=green>拉黑成功！</font>")});
}

TEST_F(LogLinkCommandsTest, TooFewFieldsAndOtherLinksRequestNothing)
{
    const uint64_t seq = LastSeq();
    // A known prefix with too few fields still counts as handled and gives 0, yet must do nothing.
    // An unknown prefix, a web address and a text shorter than a prefix leave the result at 1.
    const struct {
        QString link;
        int result;
    } cases[] = {
        {QStringLiteral("dp:123"), 0},
        {QStringLiteral("dl:123"), 0},
        {QStringLiteral("bd:坏人"), 0},
        {QStringLiteral("https://tieba.test/p/123"), 1},
        {QStringLiteral("dx:1,2"), 1},
        {QStringLiteral("d"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(Click(c.link), c.result);
    }
    // Checked once after the loop: seq was taken before the first click, so this covers the
    // requests of the whole table.
    EXPECT_TRUE(Moderation(seq).empty());
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(LogLinkCommandsTest, InTheWindowsLogARetryResultNamesItsItem)
{
    const std::optional<Items> items = FindItems();
    ASSERT_TRUE(items);
    QTextBrowser view;
    CExplorerLog windowLog;
    windowLog.Init(&view);
    g_pLog = &windowLog;
    const QString tid = QString::number(items->thread.tid);
    const QString title = QString::fromStdString(items->thread.title);
    PostInfo post;
    post.tid = tid;
    post.floor = QString::number(items->post.floor);
    const QString item = ThreadLinkHtml(tid, title) + ItemTailHtml(post);
    const QString user = QString::fromStdString(items->post.author);
    const QString retryDelete = QStringLiteral("dp:%1,%2").arg(tid).arg(items->post.pid);
    const QString retryBan = QStringLiteral("bd:%1,%2").arg(user).arg(items->post.pid);
    // The failure lines as the operation engine writes them.
    windowLog.Log(item + QStringLiteral("<font color=red> 删除失败！错误代码：4(...)</font>") + RetryLinkHtml(retryDelete));
    windowLog.Log(QStringLiteral("<font color=red>封禁 </font>") + user.toHtmlEscaped() +
                  QStringLiteral("<font color=red> 失败！错误代码：4(...)</font>") + RetryLinkHtml(retryBan));
    QCoreApplication::sendPostedEvents();
    auto lastEntry = [&] {
        QCoreApplication::sendPostedEvents();
        const QString html = windowLog.Document().Html();
        const qsizetype end = html.lastIndexOf(QStringLiteral("<br />"));
        const qsizetype start = html.lastIndexOf(QStringLiteral("<br />"), end - 1) + 6;
        return html.mid(start + 9, end - start - 9);
    };

    EXPECT_EQ(Click(retryDelete), 0);
    EXPECT_EQ(lastEntry(), QStringLiteral("<font color=green>重试删除 </font>") + item +
                               QStringLiteral("<font color=green>：删除成功！</font>"));
    EXPECT_EQ(Click(retryBan), 0);
    EXPECT_EQ(lastEntry(), QStringLiteral("<font color=green>重试封禁 </font>") + user.toHtmlEscaped() +
                               QStringLiteral("<font color=green>：封禁成功！</font>"));
    // Gone already: the failure names the item and says why.
    EXPECT_EQ(Click(retryDelete), 0);
    const QString failure = lastEntry();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("<font color=red>重试删除 </font>") + item +
                                   QStringLiteral("<font color=red>：删除失败！错误代码：")))
        << failure.toStdString();
    g_pLog = &log;
}

} // namespace
