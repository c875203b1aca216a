#include <gui/ExplorerLog.h>

#include <gui/LogFindBar.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>

#include <helper/PlatformHooks.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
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
constexpr int TRIM_CHUNK = CExplorerLog::VIEW_LINES / 4;

// Where the lines leaving memory go: the folder logs are saved into at
// closing, while the plan asks for that.
QString SpillFolder()
{
    return *g_plan.m_autoSaveLog == 1 ? LOG_DIR : QString();
}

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
    // Clicking or tabbing into the log gives it the keys that move through it.
    view->setFocusPolicy(Qt::StrongFocus);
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

    // Over the text, not on it: what is on the viewport scrolls with the text.
    m_jumpButton = new QPushButton(view);
    m_jumpButton->setObjectName(QStringLiteral("logJump"));
    m_jumpButton->setIcon(view->style()->standardIcon(QStyle::SP_ArrowDown));
    m_jumpButton->setToolTip(QStringLiteral("跳到最新的日志"));
    m_jumpButton->setCursor(Qt::PointingHandCursor);
    m_jumpButton->setFocusPolicy(Qt::NoFocus);
    m_jumpButton->hide();
    connect(m_jumpButton, &QPushButton::clicked, this, &CExplorerLog::JumpToEnd);
    m_findBar = new CLogFindBar(*view);
    view->viewport()->installEventFilter(this);
    // Whether the view follows is the moderator's choice, not the bar's
    // position of the moment: a long document is laid out bit by bit, and
    // its height, the bar's range, grows after the lines are in.
    QScrollBar* bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        m_following = value >= bar->maximum();
        // Scrolled back down by hand, the view has seen everything.
        if (m_following)
            SetUnseen(0);
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_following)
            bar->setValue(maximum);
    });
    m_following = true;

    view->clear();
    m_document.Clear();
    m_document.SetRetention(VIEW_LINES);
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
    m_document.SetSpillFolder(SpillFolder());
    for (const Entry& entry : entries)
        m_document.Append(entry.html, entry.time);
    Show(entries);
}

void CExplorerLog::Show(const std::vector<Entry>& entries)
{
    if (!m_view)
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    const bool following = m_following;
    QTextDocument* document = m_view->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // A flood brings more lines at once than the view keeps: only the last
    // of them can ever be seen.
    const size_t first = entries.size() > size_t(VIEW_LINES) ? entries.size() - size_t(VIEW_LINES) : 0;
    for (size_t i = first; i < entries.size(); ++i) {
        QString line = CLogDocument::FormatLine(entries[i].html, entries[i].time);
        line.chop(LINE_BREAK.size());
        // Each line a block of its own: appending to one growing block gets
        // slower with every line. Plain formats, so that a link at the end
        // of one line does not reach into the next.
        if (!document->isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertHtml(line);
    }
    cursor.endEditBlock();
    TrimView(following);
    if (following) {
        bar->setValue(bar->maximum());
        SetUnseen(0);
    } else {
        SetUnseen(m_unseen + static_cast<int>(entries.size()));
    }
}

void CExplorerLog::TrimView(bool following)
{
    QTextDocument* document = m_view->document();
    const int excess = document->blockCount() - VIEW_LINES;
    if (excess < TRIM_CHUNK)
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // The line at the top of the view, and how far it is scrolled past.
    const QTextBlock top = m_view->cursorForPosition(QPoint(0, 0)).block();
    const int topNumber = top.blockNumber();
    const int intoTop = bar->value() - static_cast<int>(layout->blockBoundingRect(top).top());
    {
        // The shrinking range moves the bar on its own: that is no reading.
        const QSignalBlocker quiet(bar);
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        if (following) {
            bar->setValue(bar->maximum());
        } else {
            const QTextBlock kept = document->findBlockByNumber(std::max(0, topNumber - excess));
            bar->setValue(topNumber < excess ? 0 : static_cast<int>(layout->blockBoundingRect(kept).top()) + intoTop);
        }
    }
}

void CExplorerLog::SetUnseen(int lines)
{
    m_unseen = lines;
    if (!m_jumpButton)
        return;
    if (lines <= 0) {
        m_jumpButton->hide();
        return;
    }
    m_jumpButton->setText(QStringLiteral("%1 条新日志").arg(lines));
    PlaceJumpButton();
    m_jumpButton->show();
    m_jumpButton->raise();
}

void CExplorerLog::JumpToEnd()
{
    if (!m_view)
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
    SetUnseen(0);
}

void CExplorerLog::PlaceJumpButton()
{
    if (!m_jumpButton || !m_view)
        return;
    m_jumpButton->adjustSize();
    const QRect area = m_view->viewport()->geometry();
    m_jumpButton->move(area.right() - m_jumpButton->width() - 8, area.bottom() - m_jumpButton->height() - 8);
}

bool CExplorerLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_view && watched == m_view->viewport())
        PlaceJumpButton();
    return QObject::eventFilter(watched, event);
}

void CExplorerLog::Clear()
{
    // Entries still queued were logged before the click and follow the head.
    m_document.Clear();
    if (m_view)
        m_view->clear();
    m_following = true;
    SetUnseen(0);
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
