// The statistics window over a history written by the test: the numbers of
// each rule as the moderator's answers and the operations made them, the
// rules he declined too often marked, the hits of each day in the chart,
// and the list narrowed to a rule or an author, each row opening its item.

#include "GuiTestSupport.h"

#include "../history/HistoryTestSupport.h"

#include <stats/StatsDlg.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>

using namespace history_test;

namespace {

// Drives a real CStatsDlg against an SQLite history and checks what its widgets show. HISTORY is
// the single source: Records turns it into database records for SetUp to write, and the tests
// derive most of their expected links, order and daily counts from it through PostNumber, TimeOf
// and NewestFirst. The numbers of the rule table are written out by hand, so a change to HISTORY
// must be carried over there. The window answers asynchronously, so each opening, filter click or
// refresh is followed by the fixture's Answered before a widget is read.
const QString FORUM = QStringLiteral("测试");

// One flagged post of the made-up history.
struct Flagged {
    QString rule;
    QString author;
    int day;  // after DAY0
    // Empty when the moderator was not asked; Records then judges the post without a question and
    // writes no answer.
    std::optional<HistoryAnswer> answer;
    std::vector<std::pair<HistoryAction, bool>> requests;  // action, succeeded
};

constexpr auto DELETE = HistoryAction::DELETE;
constexpr auto BAN = HistoryAction::BAN;
constexpr auto DECLINED = HistoryAnswer::DECLINED;
constexpr auto ACCEPTED = HistoryAnswer::ACCEPTED;

// "微信" catches the regulars of the forum twice in five; "兼职" once in
// five, right at the mark; "发票" never. Day 3 has no hits at all.
const std::vector<Flagged> HISTORY = {
    {QStringLiteral("微信"), QStringLiteral("广告号"), 0, {}, {{DELETE, true}, {BAN, true}}},
    {QStringLiteral("微信"), QStringLiteral("老吧友"), 1, DECLINED, {}},
    {QStringLiteral("微信"), QStringLiteral("老吧友"), 2, DECLINED, {}},
    {QStringLiteral("微信"), QStringLiteral("小号"), 2, ACCEPTED, {{DELETE, true}}},
    {QStringLiteral("微信"), QStringLiteral("广告号"), 4, {}, {{DELETE, true}}},
    {QStringLiteral("兼职"), QStringLiteral("广告号"), 0, {}, {{DELETE, true}}},
    {QStringLiteral("兼职"), QStringLiteral("广告号"), 0, {}, {{DELETE, true}}},
    {QStringLiteral("兼职"), QStringLiteral("小号"), 1, ACCEPTED, {{DELETE, true}, {BAN, false}}},
    {QStringLiteral("兼职"), QStringLiteral("老吧友"), 2, DECLINED, {}},
    {QStringLiteral("兼职"), QStringLiteral("小号"), 4, {}, {{DELETE, false}}},
    {QStringLiteral("发票"), QStringLiteral("广告号"), 1, ACCEPTED, {{DELETE, true}, {BAN, true}}},
    {QStringLiteral("发票"), QStringLiteral("广告号"), 2, {}, {{DELETE, true}}},
};

// Builds the same post for the same index each time, so a test can work out the link of a row
// without reading the database. The number is index + 1: index 0 gives "101", "201" and the text
// "微信1", index 11 gives "1012" and "2012".
PostInfo PostNumber(size_t index, const Flagged& flagged)
{
    const QString number = QString::number(index + 1);
    return PostOf(QStringLiteral("10") + number, QStringLiteral("20") + number, flagged.rule + number,
                  flagged.author);
}

int64_t TimeOf(size_t index);

// Writes the life of each post in order: judged at its time, answered one second later, requests
// two seconds later. Posts of one day lie 60 apart, so these follow-ups never reach the time of
// the next post.
std::vector<HistoryRecord> Records()
{
    std::vector<HistoryRecord> records;
    for (size_t i = 0; i < HISTORY.size(); ++i) {
        const Flagged& flagged = HISTORY[i];
        const PostInfo post = PostNumber(i, flagged);
        const int64_t time = TimeOf(i);
        // The last argument tells whether the item was put to the moderator, which here is the
        // same as having an answer.
        records.push_back(Judged(post, flagged.rule, time, flagged.answer.has_value()));
        if (flagged.answer)
            records.push_back(Answered(post, *flagged.answer, time + 1));
        for (const auto& [action, succeeded] : flagged.requests)
            records.push_back(Requested(post, action, succeeded, time + 2));
    }
    // An item no rule caught counts as judged, not as a hit.
    records.push_back(Judged(PostOf(QStringLiteral("900"), QStringLiteral("901"), QStringLiteral("你好"),
                                    QStringLiteral("路人")),
                             QString(), DAY0 + 10));
    return records;
}

// The index part keeps two posts of one day from sharing a time, so newest first has just one
// right order. Index 8 on day 2 gives DAY0 + 2 * DAY + 480.
int64_t TimeOf(size_t index)
{
    return DAY0 + HISTORY[index].day * DAY + int64_t(index) * 60;
}

// The indexes of HISTORY in the list's order.
std::vector<size_t> NewestFirst()
{
    std::vector<size_t> order;
    for (size_t i = 0; i < HISTORY.size(); ++i)
        order.push_back(i);
    std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return TimeOf(a) > TimeOf(b); });
    return order;
}

class StatsDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto database = m_folder.Open(FORUM);
        ASSERT_TRUE(database);
        // The database handle goes out of scope when SetUp ends, before a test opens its window. A
        // failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(database->Write(Records()));
    }
    void TearDown() override
    {
        // Null when SetUp failed and no window was opened.
        if (m_window)
            m_window->DestroyWindow();
        // One pass of the event loop, which also carries out deferred deletions, so nothing of
        // this window is left for the next test.
        QTest::qWait(0);
        // The opener is global, and the one a test installs refers to a local list that is gone by
        // now.
        SetUrlOpener({});
    }

    CStatsDlg& Open(const QString& path)
    {
        // The window is given the address of the fixture's pointer, not its value.
        m_window = new CStatsDlg(&m_window, path, FORUM);
        m_window->show();
        // This is the member function below; inside the class it hides the history_test function
        // of the same name that builds a record.
        Answered();
        return *m_window;
    }
    // Waits until the window has shown every answer it asked for.
    void Answered() const
    {
        // qWaitFor keeps the event loop running, so answers can arrive while it waits. After 30
        // seconds the test is marked failed but goes on.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->Busy(); }, 30000));
    }
    // Returns -1 for a rule the table lacks, so callers check the row before they use it to fetch
    // an item.
    int RuleRow(const QString& rule) const
    {
        for (int row = 0; row < m_window->m_ruleTable->rowCount(); ++row) {
            if (m_window->m_ruleTable->item(row, CStatsDlg::RULE_NAME)->text() == rule)
                return row;
        }
        return -1;
    }
    // The links of the list's rows, in order.
    QStringList Links() const
    {
        QStringList links;
        for (int row = 0; row < m_window->m_historyList->rowCount(); ++row)
            links << m_window->m_historyList->cellWidget(row, CStatsDlg::LIST_LINK)->toolTip();
        return links;
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < m_window->m_historyList->rowCount(); ++row)
            texts << m_window->m_historyList->item(row, column)->text();
        return texts;
    }

    HistoryFolder m_folder;
    CStatsDlg* m_window = nullptr;
};

TEST_F(StatsDlgTest, TheRuleTableCountsWhatWasDoneAndMarksTheRulesDeclinedTooOften)
{
    CStatsDlg& window = Open(m_folder.Path());
    struct Expected {
        QString rule;
        qlonglong hits, confirmed, declined, deleted, bans;
        QString share;
        bool marked;
    };
    // Counted from HISTORY. "微信" has 2 declined of 5 hits, 40.0%. "兼职" has 1 of 5, and 20.0% is
    // already marked, so the limit itself counts as too often. Its failed ban and its failed
    // deletion are left out: 0 bans, 3 deleted.
    const Expected table[] = {
        {QStringLiteral("微信"), 5, 1, 2, 3, 1, QStringLiteral("40.0%"), true},
        {QStringLiteral("兼职"), 5, 1, 1, 3, 0, QStringLiteral("20.0%"), true},
        {QStringLiteral("发票"), 2, 1, 0, 2, 1, QStringLiteral("0.0%"), false},
    };
    ASSERT_EQ(window.m_ruleTable->rowCount(), 3);
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.rule.toStdString());
        // Looked up by name, because "微信" and "兼职" tie at five hits and their order is not laid
        // down here.
        const int row = RuleRow(expected.rule);
        ASSERT_GE(row, 0);
        const auto number = [&](int column) { return window.m_ruleTable->item(row, column)->data(Qt::DisplayRole).toLongLong(); };
        EXPECT_EQ(number(CStatsDlg::RULE_HITS), expected.hits);
        EXPECT_EQ(number(CStatsDlg::RULE_CONFIRMED), expected.confirmed);
        EXPECT_EQ(number(CStatsDlg::RULE_DECLINED), expected.declined);
        EXPECT_EQ(number(CStatsDlg::RULE_DELETED), expected.deleted);
        EXPECT_EQ(number(CStatsDlg::RULE_BANS), expected.bans);
        const QTableWidgetItem* share = window.m_ruleTable->item(row, CStatsDlg::RULE_DECLINED_SHARE);
        EXPECT_EQ(share->text(), expected.share);
        // Compares two booleans, so a warning colour on a rule that should be unmarked fails as
        // well.
        EXPECT_EQ(share->background().color() == CStatsDlg::WARNING_COLOR, expected.marked);
    }
    // The rules that catch the most come first.
    EXPECT_EQ(RuleRow(QStringLiteral("发票")), 2);
    EXPECT_TRUE(window.m_status->text().contains(QStringLiteral("共命中12次"))) << window.m_status->text().toStdString();
}

TEST_F(StatsDlgTest, TheChartStacksEachDaysHitsByRuleDaysWithoutHitsIncluded)
{
    CStatsDlg& window = Open(m_folder.Path());
    QChart* chart = window.m_chartView->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = qobject_cast<QStackedBarSeries*>(chart->series().front());
    ASSERT_NE(series, nullptr);
    auto* days = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(days, nullptr);
    // Day 0 is 12-01, so the day without hits, day 3, must still have its place as 12-04.
    EXPECT_EQ(days->categories(), QStringList({QStringLiteral("12-01"), QStringLiteral("12-02"), QStringLiteral("12-03"),
                                               QStringLiteral("12-04"), QStringLiteral("12-05")}));

    // Hits per day for each rule: "微信" 1, 1, 2, 0, 1; "兼职" 2, 1, 1, 0, 1; "发票" 0, 1, 1, 0, 0.
    std::map<QString, std::vector<qreal>> expected;
    for (const Flagged& flagged : HISTORY) {
        std::vector<qreal>& perDay = expected[flagged.rule];
        perDay.resize(5, 0);
        perDay[size_t(flagged.day)] += 1;
    }
    // Keyed by label, so the order of the bar sets does not matter, while an extra set, say for
    // the item no rule caught, would fail the comparison.
    std::map<QString, std::vector<qreal>> shown;
    for (const QBarSet* set : series->barSets()) {
        std::vector<qreal>& values = shown[set->label()];
        for (int i = 0; i < set->count(); ++i)
            values.push_back(set->at(i));
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(StatsDlgTest, TheListNarrowsToARuleOrAnAuthorAndOpensTheItemOfARow)
{
    CStatsDlg& window = Open(m_folder.Path());
    struct Filter {
        QString rule;
        QString author;  // a user name or a display name
    };
    // These leave 12, 5, 3 and 2 rows. The last one joins both conditions and gives the author by
    // user name.
    const Filter filters[] = {
        {QString(), QString()},
        {QStringLiteral("兼职"), QString()},
        {QString(), QStringLiteral("老吧友")},
        {QStringLiteral("微信"), QStringLiteral("user_广告号")},
    };
    for (const Filter& filter : filters) {
        SCOPED_TRACE((filter.rule + QLatin1Char('/') + filter.author).toStdString());
        // Entry 0 of the box stands for no rule filter.
        window.m_ruleFilter->setCurrentIndex(filter.rule.isEmpty() ? 0 : window.m_ruleFilter->findText(filter.rule));
        window.m_authorFilter->setText(filter.author);
        QTest::mouseClick(window.m_filter, Qt::LeftButton);
        Answered();
        QStringList expected;
        for (size_t i : NewestFirst()) {
            const Flagged& flagged = HISTORY[i];
            if ((filter.rule.isEmpty() || flagged.rule == filter.rule) &&
                (filter.author.isEmpty() || flagged.author == filter.author ||
                 QStringLiteral("user_") + flagged.author == filter.author))
                expected << HistoryItemLink(PostNumber(i, flagged));
        }
        EXPECT_EQ(Links(), expected);
    }

    // A double click on the row of the post spared on day 2 opens that post.
    window.m_ruleFilter->setCurrentIndex(0);
    // With both filters cleared, a position in NewestFirst is again a row of the list.
    window.m_authorFilter->clear();
    QTest::mouseClick(window.m_filter, Qt::LeftButton);
    Answered();
    const std::vector<size_t> order = NewestFirst();
    // Days 4 and 2 come first, giving the order 9, 4, 11, 8, so index 8 is found at row 3.
    const int row = int(std::find(order.begin(), order.end(), size_t(8)) - order.begin());
    ASSERT_LT(row, window.m_historyList->rowCount());
    EXPECT_EQ(window.m_historyList->item(row, CStatsDlg::LIST_ACTION)->text(), QStringLiteral("已拒绝"));
    EXPECT_EQ(window.m_historyList->item(row, CStatsDlg::LIST_AUTHOR)->text(), QStringLiteral("老吧友 (user_老吧友)"));
    QStringList opened;
    SetUrlOpener([&opened](const QString& url) {
        opened << url;
        return true;
    });
    QTableWidgetItem* kind = window.m_historyList->item(row, CStatsDlg::LIST_KIND);
    // The click is aimed at viewport coordinates, so the row has to be scrolled into view first.
    window.m_historyList->scrollToItem(kind);
    const QRect cell = window.m_historyList->visualItemRect(kind);
    // Qt's item views accept a double click only on an index already pressed, so a plain click
    // goes first. It must not open anything itself: exactly one link is expected below.
    QTest::mouseClick(window.m_historyList->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(window.m_historyList->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, QStringList({HistoryItemLink(PostNumber(8, HISTORY[8]))}));
}

TEST_F(StatsDlgTest, ARuleClickedInTheTableNarrowsTheList)
{
    CStatsDlg& window = Open(m_folder.Path());
    const int row = RuleRow(QStringLiteral("发票"));
    ASSERT_GE(row, 0);
    const QRect cell = window.m_ruleTable->visualItemRect(window.m_ruleTable->item(row, CStatsDlg::RULE_NAME));
    // Item views take mouse events on their viewport, and visualItemRect gives its coordinates.
    QTest::mouseClick(window.m_ruleTable->viewport(), Qt::LeftButton, {}, cell.center());
    Answered();
    EXPECT_EQ(window.m_ruleFilter->currentText(), QStringLiteral("发票"));
    EXPECT_EQ(Column(CStatsDlg::LIST_RULE), QStringList({QStringLiteral("发票"), QStringLiteral("发票")}));
}

TEST_F(StatsDlgTest, WithoutAHistoryTheWindowSaysSoAndMakesNone)
{
    QTemporaryDir empty;
    const QString path = empty.path() + QStringLiteral("/history.sqlite");
    CStatsDlg& window = Open(path);
    EXPECT_TRUE(window.m_status->text().startsWith(QStringLiteral("还没有历史记录"))) << window.m_status->text().toStdString();
    EXPECT_EQ(window.m_ruleTable->rowCount(), 0);
    EXPECT_EQ(window.m_historyList->rowCount(), 0);
    // Looking at a history that does not exist must not create the file.
    EXPECT_FALSE(QFileInfo::exists(path));

    // Once a scan has made it, "刷新" shows it.
    auto database = CHistoryDatabase::Open(path, FORUM, nullptr);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->Write(Records()));
    // A QPointer turns null when its object is deleted. QChartView::setChart does not delete the
    // chart it replaces, so the window has to do that itself.
    const QPointer<QChart> before = window.m_chartView->chart();
    QTest::mouseClick(window.m_refresh, Qt::LeftButton);
    Answered();
    EXPECT_EQ(window.m_ruleTable->rowCount(), 3);
    // One row for each hit, 12 in all; the item no rule caught is not listed.
    EXPECT_EQ(window.m_historyList->rowCount(), int(HISTORY.size()));
    // The chart it showed before goes: a window left open beside a scan
    // and refreshed again and again keeps one.
    EXPECT_NE(window.m_chartView->chart(), nullptr);
    EXPECT_TRUE(before.isNull());
}

TEST_F(StatsDlgTest, ADamagedHistoryIsMovedAsideAndTheWindowSaysWhere)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/history.sqlite");
    // Plain text of 9216 bytes, without the header of an SQLite file.
    ASSERT_TRUE(gui_test::WriteFile(path, QByteArray("这不是数据库").repeated(512)));
    CStatsDlg& window = Open(path);
    const QString text = window.m_status->text();
    // The status holds two messages: first where the file went, then the one also shown when there
    // is no history.
    EXPECT_TRUE(text.startsWith(QStringLiteral("历史记录文件已损坏，已移到 ") + path + QStringLiteral(".damaged")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("还没有历史记录"))) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".damaged")));
    EXPECT_EQ(window.m_ruleTable->rowCount(), 0);
}

}  // namespace
