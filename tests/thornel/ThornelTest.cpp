// The thread lock against the forum simulator, driven through its window as
// a moderator does: which floors go, what a failed deletion logs and what
// its retry link does, stopping, closing the window while it runs, and the
// plug-in as the host loads and unloads it.

#include <thornel/Thornel.h>
#include <thornel/ThornelDlg.h>

#include <plugin/PluginManager.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>

#include <gui/LogLinkCommands.h>

#include "../gui/GuiTestSupport.h"
#include "../support/RecordingLog.h"
#include "../support/SimulatedForumTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Upper bound for one WaitFor call. A condition that comes true ends the wait within a poll, so
// the full 30 s are spent just when a test is about to fail.
constexpr std::chrono::milliseconds PATIENCE = 30s;

// Polls on the test's own thread and pumps Qt events between polls. Changes that reach the window
// as queued events would not arrive during a plain sleep, and a wait for them would run to the
// deadline. The condition is tried first, so one that already holds returns true without any event
// being processed.
bool WaitFor(const std::function<bool()>& done)
{
    // A steady clock keeps the deadline right when the system time is changed during the run.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Joins one lock, its window and the simulated forum. What the lock does is read back three ways:
// from the log lines, from the sounds played and from the simulator's journal and posts. The tests
// wait on one of these and then stop the run before they compare the rest.
class ThornelTest : public SimulatedForumTest {
protected:
    ThornelTest() : SimulatedForumTest("锁帖吧", 5, 11) {}

    void SetUp() override
    {
        SimulatedForumTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, so this one has to look
        // for the failure before it uses the cookie and the forum.
        if (HasFatalFailure())
            return;
        // The plug-in works on the program's forum context, logged in as the
        // fixture's is and set to its forum.
        *g_cookieConfig.m_cookie = cookie;
        ASSERT_EQ(g_tiebaOperate.SetTieba(QString::fromUtf8(m_forumName)), CTiebaOperate::FORUM_SET);
        *plan.m_deleteInterval = 0;
        // The log pointer and the captured this both point into the fixture. TearDown has to take
        // them back before the members are destroyed, or a later log line or sound would reach a
        // dead object.
        SetCoreLog(&m_log);
        SetSoundPlayer([this](const QString& path) {
            std::lock_guard<std::mutex> lock(m_soundLock);
            m_sounds << path;
        });
    }

    void TearDown() override
    {
        // The lock goes first, while the log, the sound player and the simulator that its run uses
        // are still in place.
        m_thornel.reset();
        // A failed setting leaves the program's context without a forum, as
        // a later test in this process expects it.
        g_tiebaOperate.SetTieba(QStringLiteral("没有这个吧"));
        SetSoundPlayer({});
        SetCoreLog(nullptr);
        SimulatedForumTest::TearDown();
    }

    // A thread whose floors run from 1 to floors.
    uint64_t AddThread(int floors)
    {
        const std::string author = sim->Users()[3].name;
        // Adding the thread creates floor 1, so the loop starts at 2: AddThread(3) makes one
        // thread and two posts, and AddThread(1) makes no further post.
        const uint64_t tid = sim->AddThread({"", author, "楼层", {forumsim::Piece::MakeText("一楼")}, {}, 0});
        for (int floor = 2; floor <= floors; ++floor)
            sim->AddPost({tid, author, {forumsim::Piece::MakeText(std::to_string(floor) + "楼")}, {}, 0});
        return tid;
    }
    // The post ids of the thread's floors from `from` to `to`, by floor.
    std::vector<std::string> Pids(uint64_t tid, uint32_t from, uint32_t to, bool includeDeleted = true) const
    {
        // Deleted posts are included by default, so a test can still look up the ids of floors
        // after the lock has removed them.
        std::vector<std::string> pids;
        for (const forumsim::PostRecord& post : sim->Posts(tid, includeDeleted)) {
            if (post.floor >= from && post.floor <= to)
                pids.push_back(std::to_string(post.pid));
        }
        return pids;
    }
    // Posts is called without its second argument here, and the tests count on a deleted floor
    // being absent from the result.
    std::vector<uint32_t> LiveFloors(uint64_t tid) const
    {
        std::vector<uint32_t> floors;
        for (const forumsim::PostRecord& post : sim->Posts(tid))
            floors.push_back(post.floor);
        return floors;
    }
    // The post ids the deletion requests since seq named, in order.
    std::vector<std::string> DeletedPids(uint64_t seq) const
    {
        std::vector<std::string> pids;
        // The group before pid ties the match to the start of a form field: "tid=7&pid=42" yields
        // 42, while a field whose name merely ends in pid is passed over.
        static const QRegularExpression pid(QStringLiteral("(?:^|&)pid=([0-9]+)"));
        for (const forumsim::JournalEntry& entry : Requests(seq, "mod.deletePost")) {
            const auto match = pid.match(QString::fromStdString(entry.body));
            // A body without a pid is put in whole. The request then still counts, and the failed
            // comparison shows what was sent.
            pids.push_back(match.hasMatch() ? match.captured(1).toStdString() : entry.body);
        }
        return pids;
    }

    // Creates the lock on the first call and keeps it afterwards, so a second call opens a window
    // on the same lock, running or not. SetPassPause can be called only after this, as m_thornel
    // is null before.
    CThornelDlg* OpenWindow()
    {
        if (!m_thornel)
            m_thornel = std::make_unique<CThornel>(nullptr);
        m_thornel->OpenDialog();
        return m_thornel->Dialog();
    }
    // Types the three boxes (an empty text leaves a box empty) and starts.
    void Start(CThornelDlg* dlg, uint64_t tid, const QString& page, const QString& floor)
    {
        // Key events pass through the box's own input checks, which setText would not do in the
        // same way. They add to the text already there, so a test that starts twice clears the
        // boxes first.
        QTest::keyClicks(dlg->m_tidEdit, QString::number(tid));
        QTest::keyClicks(dlg->m_pageEdit, page);
        QTest::keyClicks(dlg->m_floorEdit, floor);
        QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    }
    // Not the opposite of ShowsStopped: a window with some controls switched and others not fails
    // both checks.
    static bool ShowsRunning(const CThornelDlg* dlg)
    {
        return !dlg->m_tidEdit->isEnabled() && !dlg->m_pageEdit->isEnabled() && !dlg->m_floorEdit->isEnabled() &&
               !dlg->m_startButton->isEnabled() && dlg->m_stopButton->isEnabled();
    }
    static bool ShowsStopped(const CThornelDlg* dlg)
    {
        return dlg->m_tidEdit->isEnabled() && dlg->m_pageEdit->isEnabled() && dlg->m_floorEdit->isEnabled() &&
               dlg->m_startButton->isEnabled() && !dlg->m_stopButton->isEnabled();
    }
    // Presses "停止" and waits for the worker's end and the window's answer.
    void StopAndWait(CThornelDlg* dlg)
    {
        QTest::mouseClick(dlg->m_stopButton, Qt::LeftButton);
        // Join blocks without pumping events, so the window may still show a running lock when it
        // returns. That is why the buttons are awaited afterwards with WaitFor, not checked at
        // once.
        m_thornel->Join();
        EXPECT_FALSE(m_thornel->IsRunning());
        EXPECT_TRUE(WaitFor([dlg] { return ShowsStopped(dlg); }));
    }

    // Matches successful deletions alone. A failure line has a space and the floor after the
    // colon, so it does not contain this text.
    QStringList DeletionLines() const { return m_log.LinesWith(QStringLiteral("锁帖：删除")); }
    QStringList Sounds() const
    {
        // The player adds to the list under the same lock, and the copy is made before the lock is
        // released.
        std::lock_guard<std::mutex> lock(m_soundLock);
        return m_sounds;
    }

    RecordingLog m_log;
    mutable std::mutex m_soundLock;
    QStringList m_sounds;
    // Declared last and so destroyed first, before the log and the sound list that its run writes
    // to.
    std::unique_ptr<CThornel> m_thornel;
};

// The chosen floor itself stays: with 30 typed, floors 31 to 40 go. Floor 1 is on the same page
// and stays as well.
TEST_F(ThornelTest, FloorsAboveTheChosenOneOnTheWatchedPageAreDeletedInPageOrder)
{
    // Floors 2 to 20 gone, the first page holds floor 1 and floors 21 to 40.
    const uint64_t tid = AddThread(40);
    for (const std::string& pid : Pids(tid, 2, 20))
        ASSERT_EQ(forum->DeletePost(QString::number(tid), QString::fromStdString(pid)), QStringLiteral("0"));
    // Taken after the preparing deletions, so that DeletedPids reports the lock's ten requests and
    // not those 19.
    const uint64_t seq = LastSeq();

    CThornelDlg* dlg = OpenWindow();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("锁帖"));
    EXPECT_TRUE(ShowsStopped(dlg));
    Start(dlg, tid, QStringLiteral("1"), QStringLiteral("30"));
    EXPECT_TRUE(ShowsRunning(dlg));
    ASSERT_TRUE(WaitFor([this] { return DeletionLines().size() >= 10; })) << m_log.Lines().join('\n').toStdString();
    StopAndWait(dlg);

    // Compares order as well as content, since both lists run by floor from 31 to 40.
    EXPECT_EQ(DeletedPids(seq), Pids(tid, 31, 40));
    std::vector<uint32_t> kept{1};
    for (uint32_t floor = 21; floor <= 30; ++floor)
        kept.push_back(floor);
    EXPECT_EQ(LiveFloors(tid), kept);
    QStringList expected;
    for (int floor = 31; floor <= 40; ++floor)
        expected << QStringLiteral("<font color=red>锁帖：删除 </font>%1楼").arg(floor);
    EXPECT_EQ(DeletionLines(), expected);
    EXPECT_EQ(Sounds(), QStringList(10, QStringLiteral("删贴.wav")));
}

// With 40 floors and 39 typed, floor 40 is the one candidate. It survives each refused deletion,
// so the next pass meets it again.
TEST_F(ThornelTest, AFailingDeletionIsLoggedOncePerPassWithALinkThatDeletesThePost)
{
    const uint64_t tid = AddThread(40);
    const std::string pid = Pids(tid, 40, 40).at(0);
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "4";
    sim->SetFaults(faults);
    const uint64_t seq = LastSeq();

    CThornelDlg* dlg = OpenWindow();
    // A short pause between passes lets three failures gather quickly. It is set before Start, so
    // it holds from the first pass.
    m_thornel->SetPassPause(10ms);
    Start(dlg, tid, QStringLiteral("2"), QStringLiteral("39"));
    ASSERT_TRUE(WaitFor([this] { return m_log.LinesWith(QStringLiteral("删除失败")).size() >= 3; }));
    StopAndWait(dlg);

    // The arg calls bind to the last literal alone, so they fill in the thread and post ids and
    // leave the error text as it is.
    const QString line = QStringLiteral("锁帖： 40楼<font color=red> 删除失败！错误代码：4(") + GetTiebaErrorText(QStringLiteral("4")) +
                         QStringLiteral(")</font><a href=\"dp:%1,%2\">重试</a>").arg(tid).arg(QString::fromStdString(pid));
    const QStringList failures = m_log.LinesWith(QStringLiteral("删除失败"));
    // Compares the list with its own length of copies of one line, so the number of passes may
    // vary but the wording may not.
    EXPECT_EQ(failures, QStringList(failures.size(), line));
    EXPECT_TRUE(DeletionLines().isEmpty());
    EXPECT_TRUE(Sounds().isEmpty());
    // One request and one line for each reading of the page (the last
    // reading may have been cut short by the stop).
    const size_t reads = Requests(seq, "web.post").size();
    EXPECT_EQ(DeletedPids(seq), std::vector<std::string>(size_t(failures.size()), pid));
    // With three failure lines, three or four page readings are accepted.
    EXPECT_TRUE(reads == size_t(failures.size()) || reads == size_t(failures.size()) + 1) << reads;

    // Clicked, the line's link repeats the post's deletion (a sub-post
    // deletion would leave floor 40).
    sim->SetFaults({});
    // value(0) gives an empty string for an empty list, so a missing line ends in the assertion
    // below instead of an index out of range.
    const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(failures.value(0));
    ASSERT_TRUE(link.hasMatch());
    // Starts at 1 so that the 0 checked below must have been written by the command.
    int result = 1;
    RunLogLinkCommand(link.captured(1), result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LiveFloors(tid).back(), 39u);
}

TEST_F(ThornelTest, AnAnswerCarryingMarkupIsShownAsTextAndAddsNoLinkToTheLog)
{
    const uint64_t tid = AddThread(40);
    const std::string pid = Pids(tid, 40, 40).at(0);
    // A clicked link in the log runs a moderation command: a code the
    // service sends must not be able to plant one.
    const QString code = QStringLiteral("<a href=\"bd:someone,\">4</a>");
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = code.toStdString();
    sim->SetFaults(faults);

    CThornelDlg* dlg = OpenWindow();
    m_thornel->SetPassPause(10ms);
    Start(dlg, tid, QStringLiteral("2"), QStringLiteral("39"));
    ASSERT_TRUE(WaitFor([this] { return !m_log.LinesWith(QStringLiteral("删除失败")).isEmpty(); }));
    StopAndWait(dlg);
    sim->SetFaults({});

    const QString line = m_log.LinesWith(QStringLiteral("删除失败")).value(0);
    // Escaping turns the code's quotation marks into &quot;, so the pattern below, which needs a
    // real one after href=, cannot match inside it. The one link left is the retry link.
    EXPECT_TRUE(line.contains(code.toHtmlEscaped())) << line.toStdString();
    const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    QStringList links;
    for (auto it = href.globalMatch(line); it.hasNext();)
        links << it.next().captured(1);
    EXPECT_EQ(links, QStringList{QStringLiteral("dp:%1,%2").arg(tid).arg(QString::fromStdString(pid))});
}

// Floors 39 and 40 both lie above 38. The long interval holds the run after floor 39, so floor 40
// is still there if the stop cuts the wait short.
TEST_F(ThornelTest, StopDuringTheWaitAfterADeletionEndsTheRunAndAReopenedWindowFollowsIt)
{
    *plan.m_deleteInterval = 60;
    const uint64_t tid = AddThread(40);

    CThornelDlg* dlg = OpenWindow();
    Start(dlg, tid, QStringLiteral("2"), QStringLiteral("38"));
    ASSERT_TRUE(WaitFor([this] { return DeletionLines().size() == 1; }));

    // The window closes; the lock goes on, and the window shows it again.
    dlg->DestroyWindow();
    EXPECT_EQ(m_thornel->Dialog(), nullptr);
    EXPECT_TRUE(m_thornel->IsRunning());
    // The old pointer is of no use once the window is destroyed, so dlg is taken anew. The new
    // window has to show a run that it did not start.
    dlg = OpenWindow();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(ShowsRunning(dlg));

    StopAndWait(dlg);
    EXPECT_EQ(DeletionLines(), QStringList{QStringLiteral("<font color=red>锁帖：删除 </font>39楼")});
    EXPECT_EQ(LiveFloors(tid).back(), 40u);
}

// Both boxes are tried with "0" and with nothing. Floor 1 as the limit removes floors 2 and 3 of
// the three and leaves the first.
TEST_F(ThornelTest, ANoughtOrEmptyPageAndFloorAreOne)
{
    struct Case {
        QString page;
        QString floor;
    };
    const Case cases[] = {{QStringLiteral("0"), QString()}, {QString(), QStringLiteral("0")}};
    for (const Case& c : cases) {
        const uint64_t tid = AddThread(3);
        CThornelDlg* dlg = OpenWindow();
        // The second case gets the same lock, whose boxes may still hold the first case's text,
        // and typing would add to it.
        dlg->m_tidEdit->clear();
        dlg->m_pageEdit->clear();
        dlg->m_floorEdit->clear();
        Start(dlg, tid, c.page, c.floor);
        EXPECT_EQ(dlg->m_pageEdit->text(), QStringLiteral("1"));
        EXPECT_EQ(dlg->m_floorEdit->text(), QStringLiteral("1"));
        ASSERT_TRUE(WaitFor([this, tid] { return LiveFloors(tid) == std::vector<uint32_t>{1}; }));
        StopAndWait(dlg);
    }
}

TEST_F(ThornelTest, TheBoxesTakeDigitsOnlyAndAMissingThreadIdIsRefused)
{
    // Takes the message in place of a box that would wait for a click, and keeps its text for the
    // check below.
    gui_test::MessageRecorder messages;
    CThornelDlg* dlg = OpenWindow();
    QTest::keyClicks(dlg->m_tidEdit, QStringLiteral("12a3"));
    EXPECT_EQ(dlg->m_tidEdit->text(), QStringLiteral("123"));
    dlg->m_tidEdit->clear();
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    EXPECT_FALSE(m_thornel->IsRunning());
    EXPECT_TRUE(ShowsStopped(dlg));
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("请输入主题ID！"));
}

TEST_F(ThornelTest, ThePluginAsTheHostLoadsItDescribesItselfAndItsUnloadEndsARunningLock)
{
    const uint64_t tid = AddThread(40);
    *plan.m_deleteInterval = 60;
    // mkdir and copy both fail if the target exists, so the test needs a working folder without a
    // Plugin folder in it.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("Plugin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(THORNEL_PLUGIN), QStringLiteral("Plugin/Thornel.so")));
    CPluginManager& host = CPluginManager::GetInstance();
    host.LoadPlugins();
    g_mainDialogPostInitEvent();
    ASSERT_EQ(host.Plugins().size(), 1u);
    // A reference into the host's list, so it must not be used after UnloadAll has emptied that
    // list.
    const CPlugin& record = host.Plugins()[0];
    EXPECT_EQ(record.m_pluginName, QStringLiteral("Thornel"));
    EXPECT_EQ(record.m_description, QStringLiteral("锁帖插件"));
    ASSERT_TRUE(record.m_onConfig);

    record.m_onConfig();
    CThornelDlg* dlg = nullptr;
    // The lock belongs to the loaded plug-in, not to m_thornel, so its window is found by title.
    // The cast below checks nothing and relies on that title.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == QStringLiteral("锁帖"))
            dlg = static_cast<CThornelDlg*>(window);
    }
    ASSERT_NE(dlg, nullptr);
    Start(dlg, tid, QStringLiteral("2"), QStringLiteral("38"));
    ASSERT_TRUE(WaitFor([this] { return DeletionLines().size() == 1; }));

    // Inside the wait after the deletion: the unload stops the lock, waits
    // for it and closes its window.
    EXPECT_TRUE(host.UnloadAll());
    EXPECT_TRUE(host.Plugins().empty());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_NE(window->windowTitle(), QStringLiteral("锁帖"));
    // Floor 40 was still due, so a second line would mean that the unload let the run go on.
    EXPECT_EQ(DeletionLines().size(), 1);
}

using ThornelWithoutForumTest = ::testing::Test;

// Uses no simulator and relies on the program's context having no forum, which is the state
// ThornelTest::TearDown leaves behind.
TEST_F(ThornelWithoutForumTest, WithoutAForumSetTheWindowDoesNotOpen)
{
    gui_test::MessageRecorder messages;
    CThornel thornel(nullptr);
    thornel.OpenDialog();
    EXPECT_EQ(thornel.Dialog(), nullptr);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("请先确认贴吧！"));
    EXPECT_EQ(messages.requests[0].icon, MessageIcon::Error);
}

} // namespace
