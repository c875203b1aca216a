/*
 * Runs a dry run of the rules as background work and lists what they caught, with the matched
 * excerpt and a link in each row. The constructor builds the table and starts the work. The work
 * touches no widget directly: progress and the final result are handed over through Post.
 * ShowResult then keeps the result, fills the table and ends with a status line.
 */
#include <rules/DryRunDlg.h>

#include <stats/ItemNames.h>
#include <stats/TableCells.h>

#include <history/HistoryTypes.h>

#include <forumlink/TiebaClawerProxy.h>

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

namespace {

// The order must agree with the header labels set in the constructor; COLUMN_COUNT stays last so
// that it equals the number of columns.
enum Column { ITEM = 0, KIND, RULE, MATCH, LINK, COLUMN_COUNT };

// Line ends of the page source would break the table's one-line rows.
QString OneLineHtml(const QString& text)
{
    // Forum text goes into a rich-text label, so it is escaped to show as text instead of acting
    // as markup.
    QString escaped = text.toHtmlEscaped();
    // The pair is replaced before the single characters; otherwise one Windows line end would give
    // two marks.
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("⏎"));
    return escaped;
}

}  // namespace

CDryRunDlg::CDryRunDlg(std::unique_ptr<CRuleDryRun> dryRun, const Request& request, QWidget* parent)
    : CBackgroundWorkDlg(QStringLiteral("正在读取主题列表…"), parent), m_table(new QTableWidget(0, COLUMN_COUNT, this))
{
    setWindowTitle(QStringLiteral("试运行：") + request.forumName);
    m_table->setObjectName(QStringLiteral("catches"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("内容"), QStringLiteral("类型"), QStringLiteral("规则"),
                                        QStringLiteral("匹配文本"), QString()});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setColumnWidth(ITEM, 200);
    m_table->setColumnWidth(KIND, 50);
    m_table->setColumnWidth(RULE, 120);
    m_table->setColumnWidth(MATCH, 360);
    m_table->horizontalHeader()->setStretchLastSection(true);
    SetBody(m_table);
    resize(900, 500);

    // The closure owns the dry run and a copy of the request, because the caller's reference need
    // not last as long as the work.
    Start([this, dryRun = std::move(dryRun), request] {
        DryRunResult result = dryRun->Run(
            TiebaClawerProxy::GetInstance(), request.forumName, request.fid, request.pages, request.workers,
            [this](int done, int total) {
                Post([this, done, total] {
                    ShowProgress(done, total, QStringLiteral("正在读取主题 %1/%2").arg(done).arg(total));
                });
            },
            Cancel());
        // Without mutable the captured result would be const, and the move into ShowResult would
        // become a copy.
        Post([this, result = std::move(result)]() mutable { ShowResult(std::move(result)); });
    });
}

void CDryRunDlg::ShowResult(DryRunResult result)
{
    m_result = std::move(result);
    // A range of 0 to 0 would make the bar show a busy animation, so the maximum is at least 1. A
    // list that was read but held no threads thus shows as 1 of 1, a failed one as 0 of 1.
    m_progress->setRange(0, std::max(m_result.threads, 1));
    m_progress->setValue(m_result.listRead ? m_progress->maximum() : 0);

    m_table->setRowCount(int(m_result.catches.size()));
    for (int row = 0; row < int(m_result.catches.size()); ++row) {
        const DryRunCatch& caught = m_result.catches[size_t(row)];
        m_table->setItem(row, ITEM, stats_cells::Text(ItemTitle(*caught.item, caught.threadTitle)));
        m_table->setItem(row, KIND, stats_cells::Text(ItemKindText(*caught.item)));
        m_table->setItem(row, RULE, stats_cells::Text(caught.ruleName));
        // A table item would show the tags literally, so the excerpt sits in a label placed over
        // the cell.
        auto* match = new QLabel(ExcerptHtml(DryRunCatch::ConfirmText(*caught.item), caught.pos, caught.length), m_table);
        match->setTextFormat(Qt::RichText);
        m_table->setCellWidget(row, MATCH, match);
        stats_cells::PutLink(m_table, row, LINK, ItemUrl(*caught.item));
    }

    QString status;
    if (!m_result.listRead) {
        status = QStringLiteral("获取主题列表失败");
    } else {
        status = QStringLiteral("%1个主题，判断了%2项，%3项违规").arg(m_result.threads).arg(m_result.judged).arg(m_result.catches.size());
        if (m_result.unreadThreads > 0)
            status += QStringLiteral("，%1个主题读取失败").arg(m_result.unreadThreads);
        if (m_result.cancelled)
            status += QStringLiteral("（已停止）");
    }
    ShowDone(status);
}

QString CDryRunDlg::ItemUrl(const TBObject& item)
{
    return HistoryItemLink(item);
}

// Cuts the match with up to context characters on either side and marks the cut ends. For a text
// of 100 characters with pos 40, length 5 and context 10, it shows 30 to 55, highlights 40 to 45
// and puts an ellipsis at both ends.
QString CDryRunDlg::ExcerptHtml(const QString& text, int pos, int length, int context)
{
    const int size = int(text.size());
    const int start = std::clamp(pos, 0, size);
    // A negative length counts as zero, and start as the lower bound keeps the end from falling
    // before it. A pos of -1 with length 0 gives an empty range at 0, which leads to the branch
    // below.
    const int end = std::clamp(pos + std::max(length, 0), start, size);
    if (end == start) {
        // Nothing written by the deciding conditions: the start of the text.
        return OneLineHtml(text.left(2 * context)) + (size > 2 * context ? QStringLiteral("…") : QString());
    }
    const int from = std::max(0, start - context);
    const int to = std::min(size, end + context);
    // The text is cut first and escaped piece by piece, so no entity is split and the span is the
    // only markup.
    return (from > 0 ? QStringLiteral("…") : QString()) + OneLineHtml(text.mid(from, start - from)) +
           QStringLiteral("<span style=\"background-color:#ffe600;color:#c00000\">") +
           OneLineHtml(text.mid(start, end - start)) + QStringLiteral("</span>") + OneLineHtml(text.mid(end, to - end)) +
           (to < size ? QStringLiteral("…") : QString());
}
