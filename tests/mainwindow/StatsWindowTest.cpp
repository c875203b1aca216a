// "统计" in the real main window: what a scan of the forum simulator did,
// with the moderator's answers, is in the statistics window, which opens
// once and closes with the main window.

#include "MainWindowTestSupport.h"

#include <stats/StatsDlg.h>

#include <history/HistoryDatabase.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace mainwin_test;

namespace {

using StatsWindowTest = MainWindowTest;

int OpenStatsWindows()
{
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        open += qobject_cast<CStatsDlg*>(window) && window->isVisible();
    return open;
}

// The numbers the window shows for rule, in the rule table's column order;
// empty while it shows none.
std::vector<qlonglong> RuleNumbers(const CStatsDlg& window, const QString& rule)
{
    const QTableWidget& table = *window.m_ruleTable;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.item(row, CStatsDlg::RULE_NAME)->text() != rule)
            continue;
        std::vector<qlonglong> numbers;
        for (int column : {CStatsDlg::RULE_HITS, CStatsDlg::RULE_CONFIRMED, CStatsDlg::RULE_DECLINED,
                           CStatsDlg::RULE_DELETED})
            numbers.push_back(table.item(row, column)->data(Qt::DisplayRole).toLongLong());
        return numbers;
    }
    return {};
}

TEST_F(StatsWindowTest, TheWindowShowsWhatTheScanDidAndOpensOnce)
{
    const QString rule = QStringLiteral("测试广告");
    WritePlan([&rule](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        plan.m_illegalRules->push_back(KeywordRule(rule, QStringLiteral("违规测试词")));
    });
    for (const QString& marker : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}) {
        forumsim::NewThread thread;
        thread.title = (QStringLiteral("闲聊") + marker).toStdString();
        thread.content = {forumsim::Piece::MakeText("大家好")};
        forumsim::NewPost post;
        post.tid = m_sim->AddThread(thread);
        post.content = {forumsim::Piece::MakeText((QStringLiteral("违规测试词 标记") + marker).toStdString())};
        post.label = forumsim::SpamKind::Keyword;
        m_sim->AddPost(post);
    }

    OpenWindow();
    SetForumAndWait();
    ConfirmAnswerer answerer([](const QString& text) { return !text.contains(QStringLiteral("标记乙")); });
    ClickStart();
    ASSERT_TRUE(WaitUntilScanning());
    ASSERT_TRUE(WaitFor([&] { return answerer.Answered().size() == 3; })) << answerer.Answered().join(QLatin1Char('|'));

    QTest::mouseClick(m_dlg->m_statsButton, Qt::LeftButton);
    ASSERT_NE(m_dlg->m_statsDlg, nullptr);
    const QPointer<CStatsDlg> stats = m_dlg->m_statsDlg;
    QTest::mouseClick(m_dlg->m_statsButton, Qt::LeftButton);
    EXPECT_EQ(m_dlg->m_statsDlg, stats.data());
    EXPECT_EQ(OpenStatsWindows(), 1);

    // The history is written in batches, the deletions take their time:
    // "刷新" until the window has it all.
    const std::vector<qlonglong> expected = {3, 2, 1, 2};  // hits, confirmed, declined, deleted
    EXPECT_TRUE(WaitFor([&] {
        if (stats->Busy())
            return false;
        if (RuleNumbers(*stats, rule) == expected)
            return true;
        QTest::mouseClick(stats->m_refresh, Qt::LeftButton);
        return false;
    })) << RuleNumbers(*stats, rule).size();
    EXPECT_EQ(stats->m_historyList->rowCount(), 3);

    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(m_dlg->m_statsDlg, nullptr);
    EXPECT_TRUE(WaitFor([&stats] { return !stats; }));
}

TEST_F(StatsWindowTest, ADeletionUnderWayWhenTheWindowClosesIsInTheHistory)
{
    const QString rule = QStringLiteral("测试广告");
    WritePlan([&rule](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *plan.m_confirm = 0;
        plan.m_illegalRules->push_back(KeywordRule(rule, QStringLiteral("违规测试词")));
    });
    forumsim::NewThread thread;
    thread.title = "闲聊";
    thread.content = {forumsim::Piece::MakeText("大家好")};
    forumsim::NewPost post;
    post.tid = m_sim->AddThread(thread);
    post.content = {forumsim::Piece::MakeText("违规测试词")};
    m_sim->AddPost(post);
    // The service takes the deletion and does not answer.
    forumsim::FaultSettings faults;
    faults.noAnswerShare = 1.0;
    faults.holdMs = 60000;
    faults.endpoints = {"mod."};
    m_sim->SetFaults(faults);

    OpenWindow();
    SetForumAndWait();
    ClickStart();
    ASSERT_TRUE(WaitFor([&] {
        for (const forumsim::JournalEntry& entry : m_sim->Journal())
            if (entry.endpoint == "mod.deletePost")
                return true;
        return false;
    }));
    ASSERT_TRUE(CloseWindow());
    m_sim->SetFaults({});

    CHistoryDatabase::OpenReport report;
    const auto history = CHistoryDatabase::Open(AccountFile(QStringLiteral("history.sqlite")), FORUM, &report);
    ASSERT_NE(history, nullptr) << report.error.toStdString();
    const std::vector<HistoryEntry> entries = history->List({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].item.verdict.ruleName, rule);
    // Cut short by the close: sent, and not known to have been done.
    ASSERT_EQ(entries[0].operations.size(), 1u);
    EXPECT_EQ(entries[0].operations[0].action, HistoryAction::DELETE);
    EXPECT_FALSE(entries[0].operations[0].succeeded);
}

}  // namespace
