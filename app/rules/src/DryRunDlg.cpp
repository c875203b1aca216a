#include <rules/DryRunDlg.h>

#include <stats/ItemNames.h>

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerProxy.h>

#include <helper/PlatformHooks.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { ITEM = 0, KIND, RULE, MATCH, LINK, COLUMN_COUNT };

// Line ends of the page source would break the table's one-line rows.
QString OneLineHtml(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("⏎"));
    return escaped;
}

QTableWidgetItem* TextItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

}  // namespace

CDryRunDlg::CDryRunDlg(std::unique_ptr<CRuleDryRun> dryRun, const Request& request, QWidget* parent)
    : CNormalDlg(parent), m_progress(new QProgressBar(this)), m_status(new QLabel(this)),
      m_table(new QTableWidget(0, COLUMN_COUNT, this)), m_stop(new QPushButton(QStringLiteral("停止"), this)),
      m_close(new QPushButton(QStringLiteral("关闭"), this)), m_request(request), m_dryRun(std::move(dryRun))
{
    setWindowTitle(QStringLiteral("试运行：") + request.forumName);
    setSizeGripEnabled(true);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 0);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setText(QStringLiteral("正在读取主题列表…"));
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
    m_stop->setObjectName(QStringLiteral("stop"));
    m_close->setObjectName(QStringLiteral("close"));
    m_stop->setAutoDefault(false);
    m_close->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_stop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(progressRow);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
    resize(900, 500);

    // The window may go before the run ends: its destructor joins the
    // thread, and queued calls to a destroyed window are dropped.
    m_thread = std::thread([this] {
        DryRunResult result = m_dryRun->Run(
            TiebaClawerProxy::GetInstance(), m_request.forumName, m_request.fid, m_request.pages, m_request.workers,
            [this](int done, int total) {
                QMetaObject::invokeMethod(this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
            },
            m_cancel);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { ShowResult(std::move(result)); }, Qt::QueuedConnection);
    });
}

CDryRunDlg::~CDryRunDlg()
{
    StopAndJoin();
}

void CDryRunDlg::StopAndJoin()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CDryRunDlg::Stop()
{
    m_cancel = true;
    m_stop->setEnabled(false);
    m_status->setText(QStringLiteral("正在停止…"));
}

void CDryRunDlg::ShowProgress(int done, int total)
{
    if (m_finished)
        return;
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    if (!m_cancel)
        m_status->setText(QStringLiteral("正在读取主题 %1/%2").arg(done).arg(total));
}

void CDryRunDlg::ShowResult(DryRunResult result)
{
    m_finished = true;
    m_result = std::move(result);
    m_stop->setEnabled(false);
    m_progress->setRange(0, std::max(m_result.threads, 1));
    m_progress->setValue(m_result.listRead ? m_progress->maximum() : 0);

    m_table->setRowCount(int(m_result.catches.size()));
    for (int row = 0; row < int(m_result.catches.size()); ++row) {
        const DryRunCatch& caught = m_result.catches[size_t(row)];
        m_table->setItem(row, ITEM, TextItem(ItemTitle(*caught.item, caught.threadTitle)));
        m_table->setItem(row, KIND, TextItem(ItemKindText(*caught.item)));
        m_table->setItem(row, RULE, TextItem(caught.ruleName));
        auto* match = new QLabel(ExcerptHtml(DryRunCatch::ConfirmText(*caught.item), caught.pos, caught.length), m_table);
        match->setTextFormat(Qt::RichText);
        m_table->setCellWidget(row, MATCH, match);
        const QString url = ItemUrl(*caught.item);
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">打开</a>").arg(url.toHtmlEscaped()), m_table);
        link->setToolTip(url);
        connect(link, &QLabel::linkActivated, this, [](const QString& href) { OpenURL(href); });
        m_table->setCellWidget(row, LINK, link);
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
    m_status->setText(status);
    emit finished();
    if (m_closeWhenDone)
        OnCancel();
}

QString CDryRunDlg::ItemUrl(const TBObject& item)
{
    QString url = *Service().m_webHost + QStringLiteral("/p/") + item.tid;
    if (item.objectType == TBObject::POST_OBJECT) {
        const QString& pid = static_cast<const PostInfo&>(item).pid;
        url += QStringLiteral("?pid=") + pid + QStringLiteral("#") + pid;
    } else if (item.objectType == TBObject::LZL_OBJECT) {
        const QString& cid = static_cast<const LzlInfo&>(item).commentId;
        url += QStringLiteral("?pid=") + cid + QStringLiteral("&cid=") + cid + QStringLiteral("#") + cid;
    }
    return url;
}

QString CDryRunDlg::ExcerptHtml(const QString& text, int pos, int length, int context)
{
    const int size = int(text.size());
    const int start = std::clamp(pos, 0, size);
    const int end = std::clamp(pos + std::max(length, 0), start, size);
    if (end == start) {
        // Nothing written by the deciding conditions: the start of the text.
        return OneLineHtml(text.left(2 * context)) + (size > 2 * context ? QStringLiteral("…") : QString());
    }
    const int from = std::max(0, start - context);
    const int to = std::min(size, end + context);
    return (from > 0 ? QStringLiteral("…") : QString()) + OneLineHtml(text.mid(from, start - from)) +
           QStringLiteral("<span style=\"background-color:#ffe600;color:#c00000\">") +
           OneLineHtml(text.mid(start, end - start)) + QStringLiteral("</span>") + OneLineHtml(text.mid(end, to - end)) +
           (to < size ? QStringLiteral("…") : QString());
}

void CDryRunDlg::OnOK() {}

void CDryRunDlg::OnCancel()
{
    // A request under way is not interrupted: the window closes once the
    // run has noticed, rather than holding the window thread in a join.
    if (!m_finished) {
        m_closeWhenDone = true;
        Stop();
        return;
    }
    StopAndJoin();
    EndDialog(Rejected);
}
