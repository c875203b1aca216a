/*
 * Reads the history on a thread of its own and shows it as a rule table, a chart and a filtered
 * list. Refresh and QueryList each hand Query a pair of functions: one reads the database on the
 * m_queries thread into a result, the other shows that result on the GUI thread. Only the worker
 * touches m_database, while the widgets, m_pendingQueries and m_closed belong to the GUI thread,
 * so no lock is needed. ShowStats also rebuilds the rule filter from which QueryList takes its
 * rule.
 */
#include <stats/StatsDlg.h>

#include <stats/HitsChart.h>

#include <stats/TableCells.h>

#include <stats/HistoryLocation.h>

#include <base/HistoryRecording.h>
#include <stats/ItemNames.h>

#include <history/HistoryDatabase.h>

#include <gui/RequestThread.h>

#include <helper/PlatformHooks.h>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace stats_cells;

const QColor CStatsDlg::WARNING_COLOR(255, 200, 200);

namespace {

const QString ALL_RULES = QStringLiteral("全部规则");
// Shown when there is no history file, and also when the file opens but holds neither judged items
// nor rules.
const QString NO_HISTORY = QStringLiteral("还没有历史记录：扫描过贴吧后，这里显示做过的判断和操作");

// Sorts by the share it holds, not by the text that shows it.
class ShareItem : public QTableWidgetItem {
public:
    // A share of 0.2 reads "20.0%"; a negative one means that the rule has no hits and reads "-".
    explicit ShareItem(double share)
        : QTableWidgetItem(share < 0 ? QStringLiteral("-") : QString::number(share * 100, 'f', 1) + QLatin1Char('%')),
          m_share(share)
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // As text "100.0%" would come before "20.0%". Comparing the numbers avoids that, and puts
    // rules without hits, at -1, below those with a share of 0. Other kinds of cell fall back to
    // the ordinary comparison.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const auto* share = dynamic_cast<const ShareItem*>(&other);
        return share ? m_share < share->m_share : QTableWidgetItem::operator<(other);
    }

private:
    double m_share;
};

// The share of its hits the moderator declined, as korvane-cli history
// stats gives it; negative without hits.
double DeclinedShare(const HistoryRuleStats& rule)
{
    // Converted before dividing, as whole numbers would give 0 for every share below 1. Without
    // hits -1 stands in for a division by zero, and stays under any warning threshold.
    return rule.hits > 0 ? double(rule.declined) / double(rule.hits) : -1;
}

}  // namespace

// The path and the forum are settled when the window is made and kept in const members, so a
// window already open goes on showing its own forum even if another one has been set since.
CStatsDlg* CStatsDlg::Open(CStatsDlg*& window)
{
    if (!window) {
        window = new CStatsDlg(&window, CurrentHistoryPath(), ModeratedForumName());
        window->show();
    }
    return window;
}

CStatsDlg::CStatsDlg(CStatsDlg** ownerPointer, const QString& databasePath, const QString& forumName,
                     QWidget* parent)
    : CModelessDlg(ownerPointer, parent), m_status(new QLabel(this)),
      m_refresh(new QPushButton(QStringLiteral("刷新"), this)),
      m_ruleTable(NewTable({QStringLiteral("规则"), QStringLiteral("命中"), QStringLiteral("确认"),
                            QStringLiteral("拒绝"), QStringLiteral("拒绝比例"), QStringLiteral("删除"),
                            QStringLiteral("封禁")},
                           "rules", this)),
      m_chartView(new QChartView(this)), m_ruleFilter(new QComboBox(this)), m_authorFilter(new QLineEdit(this)),
      m_filter(new QPushButton(QStringLiteral("筛选"), this)),
      m_historyList(NewTable({QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("规则"),
                              QStringLiteral("作者"), QStringLiteral("操作"), QStringLiteral("内容"),
                              QStringLiteral("匹配文本"), QString()},
                             "history", this)),
      m_listStatus(new QLabel(this)), m_databasePath(databasePath), m_forumName(forumName),
      m_queries(std::make_unique<CRequestThread>())
{
    setWindowTitle(forumName.isEmpty() ? QStringLiteral("统计")
                                       : QStringLiteral("统计 - ") + forumName + QStringLiteral("吧"));
    setSizeGripEnabled(true);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_ruleTable->setSortingEnabled(true);
    m_ruleTable->setColumnWidth(RULE_NAME, 160);
    for (int column = RULE_HITS; column < RULE_COLUMN_COUNT; ++column)
        m_ruleTable->setColumnWidth(column, 64);
    // The percentage is taken from the constant that ShowStats compares with, so the tip and the
    // marking change together; 0.2 shows as 20.
    m_ruleTable->setToolTip(
        QStringLiteral("拒绝比例：确认框里拒绝的占命中的比例，达到%1%时标红；点一行只看这条规则的记录")
            .arg(int(DECLINED_WARNING_SHARE * 100)));
    m_chartView->setObjectName(QStringLiteral("chart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(360, 220);
    m_ruleFilter->setObjectName(QStringLiteral("ruleFilter"));
    m_ruleFilter->addItem(ALL_RULES);
    m_authorFilter->setObjectName(QStringLiteral("authorFilter"));
    m_authorFilter->setPlaceholderText(QStringLiteral("作者"));
    m_filter->setObjectName(QStringLiteral("filter"));
    m_historyList->setColumnWidth(LIST_TIME, 140);
    m_historyList->setColumnWidth(LIST_KIND, 60);
    m_historyList->setColumnWidth(LIST_RULE, 120);
    m_historyList->setColumnWidth(LIST_AUTHOR, 110);
    m_historyList->setColumnWidth(LIST_ACTION, 90);
    m_historyList->setColumnWidth(LIST_CONTENT, 260);
    m_historyList->setColumnWidth(LIST_MATCH, 160);
    m_historyList->horizontalHeader()->setStretchLastSection(true);
    m_historyList->setToolTip(QStringLiteral("双击一行在浏览器中打开"));
    m_listStatus->setObjectName(QStringLiteral("listStatus"));
    // In a dialog, Enter presses an auto-default button. Without this, Enter in the author field
    // could also click a button besides starting the query through returnPressed.
    for (QPushButton* button : {m_refresh, m_filter})
        button->setAutoDefault(false);

    connect(m_refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(m_filter, &QPushButton::clicked, this, [this] { QueryList(); });
    connect(m_authorFilter, &QLineEdit::returnPressed, this, [this] { QueryList(); });
    // activated comes only from the user's choice, unlike currentIndexChanged. ShowStats can
    // therefore rebuild the combo box without starting a query, and FilterByRuleRow has to start
    // its own.
    connect(m_ruleFilter, &QComboBox::activated, this, [this] { QueryList(); });
    connect(m_ruleTable, &QTableWidget::cellClicked, this, [this](int row, int) { FilterByRuleRow(row); });
    connect(m_historyList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenListRow(row); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_status, 1);
    top->addWidget(m_refresh);
    auto* upper = new QSplitter(Qt::Horizontal, this);
    upper->addWidget(m_ruleTable);
    upper->addWidget(m_chartView);
    upper->setStretchFactor(0, 1);
    upper->setStretchFactor(1, 1);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("规则："), this));
    filters->addWidget(m_ruleFilter);
    filters->addWidget(new QLabel(QStringLiteral("作者："), this));
    filters->addWidget(m_authorFilter);
    filters->addWidget(m_filter);
    filters->addStretch(1);
    filters->addWidget(m_listStatus);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(filters);
    lowerLayout->addWidget(m_historyList, 1);
    auto* parts = new QSplitter(Qt::Vertical, this);
    parts->addWidget(upper);
    parts->addWidget(lower);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(parts, 1);
    resize(1100, 720);

    // Comes last, because it writes to the status labels and reads the filters set up above.
    Refresh();
}

CStatsDlg::~CStatsDlg()
{
    // The reader goes after the thread that uses it.
    m_queries.reset();
}

void CStatsDlg::PostNcDestroy()
{
    // Set before the base class takes its turn: an answer already on its way to the GUI thread is
    // then counted but no longer shown.
    m_closed = true;
    m_queries->DropQueued();
    CModelessDlg::PostNcDestroy();
}

template <class Result>
void CStatsDlg::Query(std::function<void(const CHistoryDatabase&, Result&)> query, std::function<void(Result)> show)
{
    // Counted on the GUI thread before the work is handed over, so Busy is true as soon as the
    // call returns.
    ++m_pendingQueries;
    m_queries->Post([this, query = std::move(query), show = std::move(show)] {
        Result result;
        // The error can be filled even when the database opens, namely when a damaged file was
        // moved aside; opened alone tells whether query has run.
        if (const CHistoryDatabase* database = Database(result.error)) {
            query(*database, result);
            result.opened = true;
        }
        // Queued on the window, so that the widgets are touched on the GUI thread only. The result
        // is moved through to show instead of being copied with all its rows.
        QMetaObject::invokeMethod(
            this,
            [this, show, result = std::move(result)]() mutable {
                --m_pendingQueries;
                if (m_closed)
                    return;
                show(std::move(result));
                // Checked after show, so the signal finds the widgets up to date. Refresh starts
                // two queries: the first answer leaves the count at 1, and the second brings it to
                // 0 and emits.
                if (m_pendingQueries == 0)
                    emit QueriesDone();
            },
            Qt::QueuedConnection);
    });
}

const CHistoryDatabase* CStatsDlg::Database(QString& error)
{
    // Tried again while there is none: the first scan may make it meanwhile.
    if (!m_database)
        m_database = OpenHistoryToRead(m_databasePath, m_forumName, error);
    // Once opened, the database serves all later queries, and error is then left untouched: a
    // notice about a damaged file reaches only the query that opened it.
    return m_database.get();
}

void CStatsDlg::Refresh()
{
    m_status->setText(QStringLiteral("正在读取历史…"));
    Query<Stats>([](const CHistoryDatabase& database, Stats& stats) { stats.stats = database.Stats({}, {}); },
        [this](Stats stats) { ShowStats(std::move(stats)); });
    // Asked for together with the statistics, so it uses the filter as it stands now, before
    // ShowStats rebuilds it.
    QueryList();
}

void CStatsDlg::QueryList()
{
    // The filter is filled here and copied into the query, since the worker must not read the
    // widgets.
    HistoryFilter filter;
    // The rule's name is the item's data: "全部规则" has none, even
    // should a rule be called so.
    filter.rule = m_ruleFilter->currentData().toString();
    filter.author = m_authorFilter->text().trimmed();
    m_listStatus->setText(QStringLiteral("正在查询…"));
    filter.limit = LIST_LIMIT;
    Query<List>([filter](const CHistoryDatabase& database, List& list) { list.entries = database.List(filter); },
        [this](List list) { ShowList(std::move(list)); });
}

void CStatsDlg::ShowStats(Stats result)
{
    // Off while the rows are filled: a cell set in the sorted column could move its row, and the
    // following cells would go to the wrong rule.
    m_ruleTable->setSortingEnabled(false);
    m_ruleTable->setRowCount(0);
    if (!result.opened) {
        m_status->setText(result.error.isEmpty() ? NO_HISTORY : QStringLiteral("读取历史失败：") + result.error);
        // An empty chart replaces the old one, so that no bars from an earlier reading stay beside
        // the message.
        ShowChart(NewHitsChart({}));
        return;
    }
    const HistoryStats& stats = result.stats;
    int64_t hits = 0;
    m_ruleTable->setRowCount(int(stats.rules.size()));
    for (int row = 0; row < int(stats.rules.size()); ++row) {
        const HistoryRuleStats& rule = stats.rules[size_t(row)];
        hits += rule.hits;
        m_ruleTable->setItem(row, RULE_NAME, Text(rule.ruleName));
        m_ruleTable->setItem(row, RULE_HITS, Count(rule.hits));
        m_ruleTable->setItem(row, RULE_CONFIRMED, Count(rule.confirmed));
        m_ruleTable->setItem(row, RULE_DECLINED, Count(rule.declined));
        m_ruleTable->setItem(row, RULE_DELETED, Count(rule.deleted));
        m_ruleTable->setItem(row, RULE_BANS, Count(rule.bans));
        const double share = DeclinedShare(rule);
        auto* shareItem = new ShareItem(share);
        // The threshold itself counts: 2 declined of 10 hits is 0.2 and is marked, 1 of 10 is not.
        if (rule.declined > 0 && share >= DECLINED_WARNING_SHARE) {
            shareItem->setBackground(WARNING_COLOR);
            shareItem->setToolTip(QStringLiteral("拒绝得多：这条规则常判错"));
        }
        m_ruleTable->setItem(row, RULE_DECLINED_SHARE, shareItem);
    }
    // The rules that catch the most first (ties keep the store's order by
    // name); a click on a header sorts otherwise.
    m_ruleTable->setSortingEnabled(true);
    m_ruleTable->sortItems(RULE_HITS, Qt::DescendingOrder);

    // The filter offers the rules there are, keeping the one chosen.
    const QVariant chosen = m_ruleFilter->currentData();
    // The choice is saved above because clearing the box loses it. It is looked up again by name,
    // as its position may have changed.
    m_ruleFilter->clear();
    m_ruleFilter->addItem(ALL_RULES);
    for (const HistoryRuleStats& rule : stats.rules)
        m_ruleFilter->addItem(rule.ruleName, rule.ruleName);
    // findData gives -1 for a rule that is no longer there, which max turns into 0, the entry for
    // all rules.
    m_ruleFilter->setCurrentIndex(chosen.isValid() ? std::max(0, m_ruleFilter->findData(chosen)) : 0);

    ShowChart(NewHitsChart(stats.days));
    QString status = stats.judged == 0 && stats.rules.empty()
                         ? NO_HISTORY
                         : QStringLiteral("扫描%1轮，判断%2项；%3条规则共命中%4次")
                               .arg(stats.passes)
                               .arg(stats.judged)
                               .arg(stats.rules.size())
                               .arg(hits);
    // An error beside an opened history is the notice that a damaged file was moved aside; it goes
    // in front of the figures instead of replacing them.
    if (!result.error.isEmpty())
        status = result.error + QStringLiteral("；") + status;
    m_status->setText(status);
}

namespace {

// IGNORED leaves the switch for the last return; with no default, a compiler can warn when an
// action is added.
QString ActionText(HistoryAction action)
{
    switch (action) {
    case HistoryAction::DELETE:
        return QStringLiteral("删除");
    case HistoryAction::BAN:
        return QStringLiteral("封禁");
    case HistoryAction::BLACKLIST:
        return QStringLiteral("拉黑");
    case HistoryAction::IGNORED:
        break;
    }
    return QStringLiteral("忽略");
}

// What became of a flagged item: the requests and how they went, or the
// moderator's answer when nothing was sent.
QString OutcomeText(const HistoryEntry& entry)
{
    QStringList done;
    for (const HistoryOperation& operation : entry.operations)
        done << ActionText(operation.action) + (operation.succeeded ? QString() : QStringLiteral("失败"));
    // Requests that were sent outweigh the answer: a deletion that worked and a ban that failed
    // read "删除、封禁失败". The answer counts only when there were none.
    if (!done.isEmpty())
        return done.join(QStringLiteral("、"));
    if (entry.answer == HistoryAnswer::DECLINED)
        return QStringLiteral("已拒绝");
    if (entry.answer == HistoryAnswer::UNANSWERED)
        return QStringLiteral("未回答");
    return QStringLiteral("未操作");
}

QString AuthorText(const TBObject& item)
{
    // The display name is added only when it says something more: "A" shown for the account "b"
    // reads "A (b)", while a missing or equal one leaves just "b".
    if (item.authorNameShow.isEmpty() || item.authorNameShow == item.authorName)
        return item.authorName;
    return item.authorNameShow + QStringLiteral(" (") + item.authorName + QStringLiteral(")");
}

}  // namespace

void CStatsDlg::ShowChart(QChart* chart)
{
    // The old chart is held here until the view has the new one, and deleted when this function
    // returns, so the view is not left with a deleted chart.
    std::unique_ptr<QChart> shown(m_chartView->chart());
    m_chartView->setChart(chart);
}

void CStatsDlg::ShowList(List list)
{
    m_historyList->setRowCount(0);
    // Cleared together with the rows, because OpenListRow uses the row number as the index into
    // it. The rows must keep the order of the entries, so sorting this table would need another
    // way to find the link.
    m_rowLinks.clear();
    if (!list.opened) {
        // The reason is left to m_status, where ShowStats writes it.
        m_listStatus->clear();
        return;
    }
    m_historyList->setRowCount(int(list.entries.size()));
    for (int row = 0; row < int(list.entries.size()); ++row) {
        const HistoryEntry& entry = list.entries[size_t(row)];
        const TBObject& item = *entry.item.object;
        const QString link = HistoryItemLink(item);
        m_historyList->setItem(row, LIST_TIME,
                               Text(QDateTime::fromSecsSinceEpoch(entry.item.verdict.judgedAt)
                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        m_historyList->setItem(row, LIST_KIND, Text(ItemKindText(item)));
        m_historyList->setItem(row, LIST_RULE, Text(entry.item.verdict.ruleName));
        m_historyList->setItem(row, LIST_AUTHOR, Text(AuthorText(item)));
        m_historyList->setItem(row, LIST_ACTION, Text(OutcomeText(entry)));
        m_historyList->setItem(row, LIST_CONTENT, Text(ItemTitle(item, entry.item.threadTitle)));
        m_historyList->setItem(row, LIST_MATCH, Text(entry.item.verdict.matchedText));
        PutLink(m_historyList, row, LIST_LINK, link);
        m_rowLinks.push_back(link);
    }
    // A full list may have been cut off, so 2000 entries read as the latest 2000, while 1999 are
    // given as a plain count.
    m_listStatus->setText(int(list.entries.size()) >= LIST_LIMIT
                              ? QStringLiteral("最近%1条").arg(list.entries.size())
                              : QStringLiteral("%1条").arg(list.entries.size()));
}

void CStatsDlg::FilterByRuleRow(int row)
{
    // The name is read from the cell, because sorting moves the rows away from the order of the
    // statistics.
    const QTableWidgetItem* name = m_ruleTable->item(row, RULE_NAME);
    if (!name)
        return;
    const int index = m_ruleFilter->findData(name->text());
    if (index < 0)
        return;
    m_ruleFilter->setCurrentIndex(index);
    // Needed because setCurrentIndex does not emit activated, the signal that otherwise starts the
    // query.
    QueryList();
}

void CStatsDlg::OpenListRow(int row)
{
    // Checked against the links and not the table, so a row without a link does nothing.
    if (row >= 0 && size_t(row) < m_rowLinks.size())
        OpenURL(m_rowLinks[size_t(row)]);
}
