// Starting, following and stopping the scan from the main window: the
// start page, the rule check, what the status line and the worker list show
// while the engine works, and a close that a plug-in refuses.

#include "MainWindowTestSupport.h"

#include <base/AppEvents.h>
#include <base/AppObjects.h>

#include <core/CoreEvents.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <dialogs/ConfirmDlg.h>

#include <settings/SettingDlg.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <optional>

using namespace mainwin_test;

namespace {

using ScanControlTest = MainWindowTest;

const QString NEVER_SEEN = QStringLiteral("从未出现的词");

// The offsets of the thread-list pages read since sequence number since.
std::vector<std::string> ListOffsets(const forumsim::Simulator& sim, uint64_t since)
{
    std::vector<std::string> offsets;
    for (const forumsim::JournalEntry& entry : sim.Journal(since)) {
        const size_t at = entry.query.find("&pn=");
        if (entry.endpoint == "web.forum" && at != std::string::npos)
            offsets.push_back(entry.query.substr(at + 4));
    }
    return offsets;
}

uint64_t LastSeq(const forumsim::Simulator& sim)
{
    const std::vector<forumsim::JournalEntry> journal = sim.Journal();
    return journal.empty() ? 0 : journal.back().seq;
}

TEST_F(ScanControlTest, StartPageBelowOneBecomesOneAndOtherTextGoesToTheEngine)
{
    WritePlan([](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_onlyScanTitle = 1;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("占位"), NEVER_SEEN));
    });
    OpenWindow();
    SetForumAndWait();
    const struct {
        QString typed;
        QString shown;
        std::string offset;  // of the page read: 50 threads a page
    } cases[] = {
        {QStringLiteral("0"), QStringLiteral("1"), "0"},
        {QStringLiteral("-3"), QStringLiteral("1"), "0"},
        {QStringLiteral("abc"), QStringLiteral("1"), "0"},
        {QString(), QStringLiteral("1"), "0"},
        // The engine reads the leading digits itself.
        {QStringLiteral("2abc"), QStringLiteral("2abc"), "50"},
        {QStringLiteral("3"), QStringLiteral("3"), "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const uint64_t since = LastSeq(*m_sim);
        m_dlg->m_pageEdit->setText(c.typed);
        ClickStart();
        ASSERT_TRUE(WaitUntilScanning());
        EXPECT_EQ(m_dlg->m_pageEdit->text(), c.shown);
        ASSERT_TRUE(WaitFor([&] { return !ListOffsets(*m_sim, since).empty(); }));
        EXPECT_EQ(ListOffsets(*m_sim, since).front(), c.offset);
        QTest::mouseClick(m_dlg->m_stopButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
}

TEST_F(ScanControlTest, WithoutIllegalRulesTheScanDoesNotStart)
{
    OpenWindow();
    SetForumAndWait();
    const uint64_t since = LastSeq(*m_sim);
    ClickStart();
    ASSERT_FALSE(m_messages.Texts().isEmpty());
    EXPECT_EQ(m_messages.Texts().first(), QStringLiteral("至少设置一个违规规则！"));
    // The settings window opens where rules are added.
    EXPECT_EQ(m_messages.Texts().size(), 1);
    ASSERT_NE(m_dlg->m_settingDlg, nullptr);
    EXPECT_EQ(m_dlg->m_settingDlg->CurrentPage(), CSettingDlg::ILLEGAL_RULES_PAGE);
    QTest::qWait(200);
    EXPECT_FALSE(CKVNScan::GetInstance().IsScanning());
    EXPECT_TRUE(ListOffsets(*m_sim, since).empty());
    EXPECT_TRUE(m_dlg->m_startButton->isEnabled());
    EXPECT_FALSE(m_dlg->m_stopButton->isEnabled());
}

// Holds the first worker that reads a page until the test lets it go.
class PageGate {
public:
    PageGate()
        : m_listener(g_scanPostPageEvent.AddListener([this](int worker, const ThreadInfo& thread, int page, int&) {
              std::unique_lock<std::mutex> lock(m_lock);
              if (m_seen)
                  return;
              m_seen = Seen{worker, thread.tid + QLatin1Char(':') + QString::number(page) + QLatin1Char(' ') +
                                        thread.title};
              m_cond.wait(lock, [this] { return m_open; });
          }))
    {
    }
    ~PageGate()
    {
        Open();
        g_scanPostPageEvent.DeleteListener(m_listener);
    }

    struct Seen {
        int worker;
        QString line;
    };
    std::optional<Seen> Held()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_cond.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::optional<Seen> m_seen;
    bool m_open = false;
    int m_listener;
};

TEST_F(ScanControlTest, StatusLineAndWorkerListFollowTheEngine)
{
    WritePlan([](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_threadCount = 3;
        *plan.m_scanInterval = 30;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("占位"), NEVER_SEEN));
    });
    OpenWindow();
    SetForumAndWait();
    PageGate gate;
    ClickStart();
    ASSERT_TRUE(WaitUntilScanning());
    ASSERT_TRUE(WaitFor([&] { return gate.Held().has_value(); }));
    const PageGate::Seen held = *gate.Held();

    // While that worker waits on its page: one line per worker, its own
    // telling thread, page and title.
    ASSERT_TRUE(WaitFor([&] {
        QListWidgetItem* line = m_dlg->m_stateList->item(held.worker);
        return line && line->text() == held.line;
    })) << held.line;
    EXPECT_EQ(m_dlg->m_stateList->count(), 3);
    EXPECT_EQ(m_dlg->m_stateStatic->text(), QStringLiteral("扫描帖子中"));
    EXPECT_TRUE(LogHtml().contains(QStringLiteral("<font color=green>本轮扫描开始，使用方案：</font>") + PLAN));

    // The pass ends, and the scan waits for the next one.
    gate.Open();
    ASSERT_TRUE(WaitFor([this] { return m_dlg->m_stateStatic->text() == QStringLiteral("延时中"); }));
    EXPECT_EQ(m_dlg->m_stateList->count(), 0);
    EXPECT_TRUE(m_dlg->m_stopButton->isEnabled());

    QTest::mouseClick(m_dlg->m_stopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle());
}

TEST_F(ScanControlTest, ARefusedCloseKeepsTheWindowAndTheScan)
{
    WritePlan([](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_onlyScanTitle = 1;
        *plan.m_briefLog = 1;
        *plan.m_scanInterval = 30;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("占位"), NEVER_SEEN));
    });
    OpenWindow();
    SetForumAndWait();
    ClickStart();
    ASSERT_TRUE(WaitUntilScanning());
    // No post workers: the pass goes from the thread list straight to the pause.
    ASSERT_TRUE(WaitFor([this] { return m_dlg->m_stateStatic->text() == QStringLiteral("延时中"); }));
    EXPECT_EQ(m_dlg->m_stateList->count(), 0);
    EXPECT_FALSE(LogHtml().contains(QStringLiteral("本轮扫描开始")));

    const int veto = g_mainDialogCloseEvent.AddListener([](int& result) { result = 0; });
    m_dlg->close();
    g_mainDialogCloseEvent.DeleteListener(veto);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_TRUE(CKVNScan::GetInstance().IsScanning());

    // Closed for real, the window stops the scan it was running.
    ASSERT_TRUE(CloseWindow());
    EXPECT_FALSE(CKVNScan::GetInstance().IsScanning());
}

// A flood of questions must not lock the moderator out of his own window.
TEST_F(ScanControlTest, WhileAQuestionWaitsTheScanCanBeStoppedAndTheWindowClosed)
{
    WritePlan([](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_confirm = 1;
        *plan.m_scanInterval = 30;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试广告"), QStringLiteral("违规测试词")));
    });
    // As the program starts: its icon for every window.
    InstallLookAndLanguage();
    forumsim::NewThread thread;
    thread.title = "违规测试词 求助";
    thread.content = {forumsim::Piece::MakeText("违规测试词")};
    m_sim->AddThread(thread);
    OpenWindow();
    SetForumAndWait();
    ClickStart();
    ASSERT_TRUE(WaitUntilScanning());
    CConfirmDlg* question = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CConfirmDlg*>(window); dialog && dialog->isVisible())
                question = dialog;
        }
        return question != nullptr;
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(question->windowIcon().isNull()) << "the program's icon";

    QTest::mouseClick(m_dlg->m_stopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle());
    const QPointer<CConfirmDlg> stillAsking(question);
    EXPECT_TRUE(stillAsking && stillAsking->isVisible()) << "the question is the moderator's to answer";

    // Closing leaves it unanswered: nothing is deleted that he did not
    // confirm, and nothing ignored that he did not decline, so the next run
    // asks again.
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(WaitFor([&] { return !stillAsking || !stillAsking->isVisible(); }));
    ASSERT_TRUE(CKVNOperate::GetInstance().WaitUntilIdle(PATIENCE));
    for (const forumsim::JournalEntry& entry : m_sim->Journal())
        EXPECT_EQ(entry.endpoint.rfind("mod.", 0), std::string::npos) << entry.endpoint;
    EXPECT_TRUE(g_userCache.m_ignoredTID.Snapshot().empty());
    EXPECT_TRUE(g_userCache.m_ignoredPID.Snapshot().empty());
    EXPECT_FALSE(LogHtml().contains(QStringLiteral("忽略")));
}

} // namespace
