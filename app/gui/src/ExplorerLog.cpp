#include <gui/ExplorerLog.h>

#include <base/AppEvents.h>

#include <helper/PlatformHooks.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// What the head's style sheet asks of the view.
const QString VIEW_STYLE = QStringLiteral("a:link {text-decoration:none} a:visited {text-decoration:none}");
const QLatin1String LINE_BREAK("<br />");

} // namespace

CExplorerLog::CExplorerLog(QObject* parent) : QObject(parent) {}

CExplorerLog::~CExplorerLog()
{
    Detach();
}

void CExplorerLog::Init(QTextBrowser* view)
{
    m_view = view;
    // A link must never navigate the view: that would replace the log.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->setReadOnly(true);
    // The browser's menu would offer nothing the log is for.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    QTextDocument* document = view->document();
    // A long scan appends hundreds of thousands of lines; an undo record of
    // each would only cost memory and time.
    document->setUndoRedoEnabled(false);
    document->setDefaultStyleSheet(VIEW_STYLE);
    QFont font = view->font();
    font.setPointSizeF(9);
    view->setFont(font);
    connect(view, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { OnLinkClicked(url.toString()); });

    view->clear();
    m_document.Clear();
    m_attached = true;
}

void CExplorerLog::Log(const QString& html)
{
    if (!m_attached)
        return;
    Entry entry{html, QTime::currentTime()};
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        first = m_queue.empty();
        m_queue.push_back(std::move(entry));
    }
    // One call on the window's thread takes everything queued until it runs.
    if (first)
        QMetaObject::invokeMethod(this, &CExplorerLog::AppendQueued, Qt::QueuedConnection);
}

void CExplorerLog::AppendQueued()
{
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        entries.swap(m_queue);
    }
    if (!m_attached || entries.empty())
        return;
    for (const Entry& entry : entries)
        m_document.Append(entry.html, entry.time);
    Show(entries);
}

void CExplorerLog::Show(const std::vector<Entry>& entries)
{
    if (!m_view)
        return;
    QTextDocument* document = m_view->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const Entry& entry : entries) {
        QString line = CLogDocument::FormatLine(entry.html, entry.time);
        line.chop(LINE_BREAK.size());
        // Each line a block of its own: appending to one growing block gets
        // slower with every line. Plain formats, so that a link at the end
        // of one line does not reach into the next.
        if (!document->isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertHtml(line);
    }
    cursor.endEditBlock();
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CExplorerLog::Clear()
{
    // Entries still queued were logged before the click and follow the head.
    m_document.Clear();
    if (m_view)
        m_view->clear();
}

bool CExplorerLog::Save(const QString& folder) const
{
    return m_document.Save(folder);
}

void CExplorerLog::Detach()
{
    m_attached = false;
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.clear();
}

void CExplorerLog::OnLinkClicked(const QString& url)
{
    int result = 1;
    g_openLinkInLogEvent(url, result);
    if (result == 1)
        OpenURL(url);
}
