// "试运行历史" on the illegal rules page: the page's working rules judge the
// stored history again, and the window shows what would change, item by
// item and rule by rule.

#include "RulesTestSupport.h"

#include "../history/HistoryTestSupport.h"

#include <rules/IllegalRulesPage.h>

#include <stats/HistoryReplayDlg.h>

#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace history_test;
using namespace rules_test;

namespace {

// Stores four judged posts in a temporary history, replays them through the illegal rules page
// with different working rules, and compares the window's two tables with outcomes worked out by
// hand. SetUp writes the posts of STORED, and StoredPost can rebuild any of them later, so that
// titles and links are derived and not spelled out. Replay clicks the page's button, waits for the
// run to end and hands the window to the test's check. Changes and RuleDeltas turn the tables into
// plain values for that check.
const QString FORUM = QStringLiteral("测试");

// The page on a history of the test's own.
class ReplayPage : public CIllegalRulesPage {
public:
    QString historyPath;

protected:
    QString HistoryPath() const override { return historyPath; }
    // Must be the name SetUp opens the database under, so that the replay and the stored records
    // belong to the same forum.
    QString DryRunForum() const override { return FORUM; }
};

// As in the two helpers below, the rule is named after its only keyword, so an expected rule name
// can be read off a post's text.
CIllegalRule WeChat()
{
    return IllegalRule(QStringLiteral("微信"), {Keyword(QStringLiteral("微信"))});
}
CIllegalRule Invoice()
{
    return IllegalRule(QStringLiteral("发票"), {Keyword(QStringLiteral("发票"))});
}
CIllegalRule PartTime()
{
    return IllegalRule(QStringLiteral("兼职"), {Keyword(QStringLiteral("兼职"))});
}

// The stored posts and the rule that caught each under the plan of
// 微信 then 发票.
struct Stored {
    QString content;
    // Null when no rule caught the post, as for the last entry.
    QString rule;
};
// The third text holds both keywords and goes to the first rule that matches: 微信 while that rule
// stands, 发票 once it is gone. The fourth matches neither and stays free until a rule for 兼职
// exists.
const Stored STORED[] = {
    {QStringLiteral("加微信"), QStringLiteral("微信")},
    {QStringLiteral("代开发票"), QStringLiteral("发票")},
    {QStringLiteral("加微信开发票"), QStringLiteral("微信")},
    {QStringLiteral("兼职日结"), QString()},
};

// Index 0 gives the ids 101 and 201, index 3 gives 104 and 204. The result depends on the index
// alone, so a post rebuilt in a test equals the stored one.
PostInfo StoredPost(size_t index)
{
    const QString number = QString::number(index + 1);
    return PostOf(QStringLiteral("10") + number, QStringLiteral("20") + number, STORED[index].content,
                  QStringLiteral("作者"));
}

class HistoryReplayDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::vector<HistoryRecord> records;
        // The times rise with the index, which gives the records the same order as the rows the
        // tests expect.
        for (size_t i = 0; i < std::size(STORED); ++i)
            records.push_back(Judged(StoredPost(i), STORED[i].rule, DAY0 + int64_t(i)));
        auto database = m_folder.Open(FORUM);
        ASSERT_TRUE(database);
        ASSERT_TRUE(database->Write(records));
        m_page.historyPath = m_folder.Path();
        // This source and the next return nothing, so no trusted rule or thread can take a post
        // out of judgement.
        m_page.m_trustedRulesSource = [] { return std::vector<CRule>(); };
        m_page.m_trustedThreadsSource = [] { return std::set<QString>(); };
    }

    // Runs the replay of the page's rules and hands the finished window to check.
    void Replay(const std::function<void(CHistoryReplayDlg&)>& check)
    {
        bool shown = false;
        // Armed before the click, because the window opens and closes within it; the flag is
        // checked as soon as the click returns.
        WhenWindow<CHistoryReplayDlg>([&](CHistoryReplayDlg* dialog) {
            // EXPECT and not ASSERT: after a timeout the handler must still reach the click on
            // close, or the window would stay open.
            EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->Running(); }, 30000));
            check(*dialog);
            shown = true;
            Click(dialog->m_close);
        });
        Click(m_page.m_historyReplay);
        EXPECT_TRUE(shown);
    }

    HistoryFolder m_folder;
    ReplayPage m_page;
};

struct ChangeRow {
    QString content;
    QString what;
    QString oldRule;
    QString newRule;
};

// Keeps the order of the table, so comparing two vectors checks the order of the rows as well as
// their text.
std::vector<ChangeRow> Changes(const CHistoryReplayDlg& dialog)
{
    std::vector<ChangeRow> rows;
    const QTableWidget& table = *dialog.m_changeTable;
    for (int row = 0; row < table.rowCount(); ++row) {
        // item() returns null for a cell that was never filled, so these columns need an item in
        // every row, even where the text is empty, such as the old rule of a new violation.
        rows.push_back({table.item(row, CHistoryReplayDlg::CHANGE_ITEM)->text(),
                        table.item(row, CHistoryReplayDlg::CHANGE_WHAT)->text(),
                        table.item(row, CHistoryReplayDlg::CHANGE_OLD_RULE)->text(),
                        table.item(row, CHistoryReplayDlg::CHANGE_NEW_RULE)->text()});
    }
    return rows;
}

// Rule name → hits before and after.
std::map<QString, std::pair<qlonglong, qlonglong>> RuleDeltas(const CHistoryReplayDlg& dialog)
{
    // Keyed by name, so the order of the rows does not matter; of two rows with one name the last
    // would win.
    std::map<QString, std::pair<qlonglong, qlonglong>> deltas;
    const QTableWidget& table = *dialog.m_ruleTable;
    for (int row = 0; row < table.rowCount(); ++row) {
        deltas[table.item(row, CHistoryReplayDlg::RULE_NAME)->text()] = {
            // toLongLong gives 0 for data that is no number, so a badly filled cell would read as
            // no hits.
            table.item(row, CHistoryReplayDlg::RULE_BEFORE)->data(Qt::DisplayRole).toLongLong(),
            table.item(row, CHistoryReplayDlg::RULE_AFTER)->data(Qt::DisplayRole).toLongLong()};
    }
    return deltas;
}

// EXPECT_EQ on the vectors compares their elements with this operator, which argument-dependent
// lookup finds because it shares the namespace of ChangeRow.
bool operator==(const ChangeRow& a, const ChangeRow& b)
{
    return a.content == b.content && a.what == b.what && a.oldRule == b.oldRule && a.newRule == b.newRule;
}

// GoogleTest calls this by name to print a row when a comparison fails; without it the row would
// come out as raw bytes.
void PrintTo(const ChangeRow& row, std::ostream* out)
{
    *out << (row.content + QLatin1Char('|') + row.what + QLatin1Char('|') + row.oldRule + QLatin1Char('|') + row.newRule)
                .toStdString();
}

// The title the table gives a stored post.
QString Title(size_t index)
{
    const PostInfo post = StoredPost(index);
    return QStringLiteral("标题") + post.tid + QStringLiteral(" ") + post.floor + QStringLiteral("楼");
}

TEST_F(HistoryReplayDlgTest, TheRulesThatMadeTheHistoryChangeNothing)
{
    m_page.ShowRules({WeChat(), Invoice()});
    Replay([](CHistoryReplayDlg& dialog) {
        EXPECT_EQ(dialog.m_changeTable->rowCount(), 0);
        // 微信 comes first and takes the first and third posts, 发票 is left with the second: the
        // stored verdicts again, hence 2 to 2 and 1 to 1.
        EXPECT_EQ(RuleDeltas(dialog), (std::map<QString, std::pair<qlonglong, qlonglong>>{
                                          {QStringLiteral("微信"), {2, 2}}, {QStringLiteral("发票"), {1, 1}}}));
        // Four counts the post no rule caught as well.
        EXPECT_TRUE(dialog.m_status->text().startsWith(QStringLiteral("判断了4项"))) << dialog.m_status->text().toStdString();
    });
}

TEST_F(HistoryReplayDlgTest, ARuleRemovedFromThePageLosesItsHitsToTheOthersOrToNone)
{
    // Removed on the page only: what the page holds is replayed, not the plan.
    m_page.ShowRules({WeChat(), Invoice(), PartTime()});
    m_page.m_list->selectRow(0);
    Click(m_page.m_delete);
    // The outcomes below hold only if 微信 is the rule that went, leaving 发票 before 兼职.
    ASSERT_EQ(m_page.Rules().size(), 2U);

    Replay([](CHistoryReplayDlg& dialog) {
        // Without 微信 the first post matches nothing, the third falls to 发票 and the fourth is
        // caught by 兼职. The second stays with 发票 and so has no row.
        const std::vector<ChangeRow> expected = {
            {Title(0), QStringLiteral("不再违规"), QStringLiteral("微信"), QString()},
            {Title(2), QStringLiteral("规则改变"), QStringLiteral("微信"), QStringLiteral("发票")},
            {Title(3), QStringLiteral("新增违规"), QString(), QStringLiteral("兼职")},
        };
        EXPECT_EQ(Changes(dialog), expected);
        // 微信 is no longer on the page but keeps a row for the two hits it had in the history.
        EXPECT_EQ(RuleDeltas(dialog), (std::map<QString, std::pair<qlonglong, qlonglong>>{
                                          {QStringLiteral("微信"), {2, 0}},
                                          {QStringLiteral("发票"), {1, 2}},
                                          {QStringLiteral("兼职"), {0, 1}}}));
        // Each change opens its post.
        const auto* link = qobject_cast<QLabel*>(dialog.m_changeTable->cellWidget(0, CHistoryReplayDlg::CHANGE_LINK));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->toolTip(), HistoryItemLink(StoredPost(0)));
    });
}

TEST_F(HistoryReplayDlgTest, WithoutAHistoryTheWindowSaysSo)
{
    QTemporaryDir empty;
    m_page.historyPath = empty.path() + QStringLiteral("/history.sqlite");
    m_page.ShowRules({WeChat()});
    Replay([](CHistoryReplayDlg& dialog) {
        EXPECT_TRUE(dialog.m_status->text().startsWith(QStringLiteral("还没有历史记录"))) << dialog.m_status->text().toStdString();
        EXPECT_EQ(dialog.m_changeTable->rowCount(), 0);
    });
    // Looking for a history must not create one, as opening a SQLite database does by default when
    // the file is absent.
    EXPECT_FALSE(QFileInfo::exists(m_page.historyPath));
}

}  // namespace
