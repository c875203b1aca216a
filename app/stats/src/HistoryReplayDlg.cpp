/*
 * Sets up two empty tables and starts the replay from the constructor. The worker opens the
 * history, judges it with the given rules and sends its progress and one final Outcome to the
 * window through Post, touching no widget itself. ShowResult keeps the result, fills both tables
 * from it and sums it up in the closing status. A stopped run takes the same path, and its status
 * says that it was stopped.
 */
#include <stats/HistoryReplayDlg.h>

#include <stats/TableCells.h>

#include <stats/HistoryLocation.h>
#include <stats/ItemNames.h>

#include <history/HistoryDatabase.h>

#include <QHeaderView>
#include <QProgressBar>
#include <QSplitter>
#include <QTableWidget>

using namespace stats_cells;

namespace {

// DIFFERENT_RULE leaves the switch for the last return, so every value gets a text, and with no
// default a compiler can warn when a kind is added.
QString ChangeText(HistoryReplayChange::Kind kind)
{
    switch (kind) {
    case HistoryReplayChange::NEWLY_FLAGGED:
        return QStringLiteral("新增违规");
    case HistoryReplayChange::NO_LONGER_FLAGGED:
        return QStringLiteral("不再违规");
    case HistoryReplayChange::DIFFERENT_RULE:
        break;
    }
    return QStringLiteral("规则改变");
}

}  // namespace

CHistoryReplayDlg::CHistoryReplayDlg(const QString& databasePath, const QString& forumName, HistoryReplayRules rules,
                                     QWidget* parent)
    : CBackgroundWorkDlg(QStringLiteral("正在读取历史…"), parent),
      m_ruleTable(NewTable({QStringLiteral("规则"), QStringLiteral("原命中"), QStringLiteral("试运行命中"),
                            QStringLiteral("变化")},
                           "rules", this)),
      m_changeTable(NewTable({QStringLiteral("内容"), QStringLiteral("类型"), QStringLiteral("变化"),
                              QStringLiteral("原规则"), QStringLiteral("新规则"), QString()},
                             "changes", this))
{
    setWindowTitle(QStringLiteral("试运行历史"));
    m_ruleTable->setColumnWidth(RULE_NAME, 200);
    // In the store's order, by name, until a header is clicked.
    m_ruleTable->setSortingEnabled(true);
    m_ruleTable->sortItems(RULE_NAME, Qt::AscendingOrder);
    m_changeTable->setColumnWidth(CHANGE_ITEM, 320);
    m_changeTable->setColumnWidth(CHANGE_KIND, 60);
    m_changeTable->setColumnWidth(CHANGE_WHAT, 80);
    m_changeTable->setColumnWidth(CHANGE_OLD_RULE, 120);
    m_changeTable->setColumnWidth(CHANGE_NEW_RULE, 120);
    m_changeTable->horizontalHeader()->setStretchLastSection(true);
    auto* tables = new QSplitter(Qt::Vertical, this);
    tables->addWidget(m_ruleTable);
    tables->addWidget(m_changeTable);
    tables->setStretchFactor(1, 2);
    SetBody(tables);
    resize(900, 600);

    // Started last, when the tables and the body are in place. The closure holds its own path,
    // forum name and rules, because the run can outlast the constructor's arguments.
    Start([this, databasePath, forumName, rules = std::move(rules)] {
        Outcome outcome;
        // The database lives only inside this block, so it is closed before the outcome is posted.
        // When it is null, opened stays false and error tells a failure from a history that does
        // not exist yet.
        if (std::unique_ptr<CHistoryDatabase> database = OpenHistoryToRead(databasePath, forumName, outcome.error)) {
            outcome.opened = true;
            const int64_t total = database->ItemCount();
            outcome.result = ReplayHistory(*database, rules, std::nullopt, std::nullopt, &Cancel(),
                                           [this, total](int64_t done) {
                                               // The bar counts in thousandths: a history may pass what an int holds.
                                               Post([this, done, total] {
                                                   // Multiplied before dividing, in 64 bits: 2500 of
                                                   // 10000 gives 250 thousandths, where dividing first
                                                   // would give 0. An empty history would divide by
                                                   // zero, hence the check of total.
                                                   ShowProgress(total > 0 ? int(done * 1000 / total) : 0, 1000,
                                                                QStringLiteral("正在判断 %1/%2").arg(done).arg(total));
                                               });
                                           });
        }
        // Posted whether or not the history opened, so the window always gets its closing status.
        // The lambda is mutable because it moves the outcome out of its own capture.
        Post([this, outcome = std::move(outcome)]() mutable { ShowResult(std::move(outcome)); });
    });
}

void CHistoryReplayDlg::ShowResult(Outcome outcome)
{
    m_result = std::move(outcome.result);
    // The range is set here too, since a run that failed or had nothing to judge may end without
    // any progress report. The bar is filled only after a complete run; otherwise it stays where
    // it stopped.
    m_progress->setRange(0, 1000);
    m_progress->setValue(outcome.opened && !m_result.cancelled ? 1000 : m_progress->value());

    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // cells after it would land in another rule's row.
    m_ruleTable->setSortingEnabled(false);
    m_ruleTable->setRowCount(int(m_result.rules.size()));
    for (int row = 0; row < int(m_result.rules.size()); ++row) {
        const HistoryRuleDelta& rule = m_result.rules[size_t(row)];
        m_ruleTable->setItem(row, RULE_NAME, Text(rule.ruleName));
        m_ruleTable->setItem(row, RULE_BEFORE, Count(rule.before));
        m_ruleTable->setItem(row, RULE_AFTER, Count(rule.after));
        QTableWidgetItem* delta = Count(rule.after - rule.before);
        // Only a gain needs its sign added, as a negative number brings its own: 5 hits before and
        // 8 after show "+3", 8 before and 5 after show "-3".
        if (rule.after != rule.before)
            delta->setText((rule.after > rule.before ? QStringLiteral("+") : QString()) +
                           QString::number(rule.after - rule.before));
        m_ruleTable->setItem(row, RULE_DELTA, delta);
    }
    // In the store's order, by name, until a header is clicked.
    m_ruleTable->setSortingEnabled(true);
    m_ruleTable->sortItems(RULE_NAME, Qt::AscendingOrder);

    m_changeTable->setRowCount(int(m_result.changes.size()));
    for (int row = 0; row < int(m_result.changes.size()); ++row) {
        const HistoryReplayChange& change = m_result.changes[size_t(row)];
        // Dereferenced without a check, so each change has to carry its item.
        const TBObject& item = *change.item.object;
        m_changeTable->setItem(row, CHANGE_ITEM, Text(ItemTitle(item, change.item.threadTitle)));
        m_changeTable->setItem(row, CHANGE_KIND, Text(ItemKindText(item)));
        m_changeTable->setItem(row, CHANGE_WHAT, Text(ChangeText(change.kind)));
        m_changeTable->setItem(row, CHANGE_OLD_RULE, Text(change.item.verdict.ruleName));
        m_changeTable->setItem(row, CHANGE_NEW_RULE, Text(change.newRule));
        PutLink(m_changeTable, row, CHANGE_LINK, HistoryItemLink(item));
    }

    QString status;
    if (!outcome.opened) {
        status = outcome.error.isEmpty() ? QStringLiteral("还没有历史记录：扫描过贴吧后才能试运行历史")
                                         : QStringLiteral("读取历史失败：") + outcome.error;
    } else {
        int64_t counts[3] = {0, 0, 0};
        // The kind is used as the index, so the values of HistoryReplayChange::Kind must stay
        // within 0 to 2; a further kind needs a larger array.
        for (const HistoryReplayChange& change : m_result.changes)
            ++counts[change.kind];
        status = QStringLiteral("判断了%1项，原有%2项违规，现在%3项：新增违规%4项，不再违规%5项，规则改变%6项")
                     .arg(m_result.judged)
                     .arg(m_result.flaggedBefore)
                     .arg(m_result.flaggedAfter)
                     .arg(counts[HistoryReplayChange::NEWLY_FLAGGED])
                     .arg(counts[HistoryReplayChange::NO_LONGER_FLAGGED])
                     .arg(counts[HistoryReplayChange::DIFFERENT_RULE]);
        if (m_result.cancelled)
            status += QStringLiteral("（已停止）");
    }
    ShowDone(status);
}
