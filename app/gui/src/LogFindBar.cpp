/*
 * A search field laid over a log view, hidden until the find shortcut is pressed in the view.
 * Typing and Enter both lead to FindNext, which moves the view's own text cursor, so the current
 * match is simply the view's selection and the next search starts from it. The outcome is shown by
 * the field's background.
 */
#include <gui/LogFindBar.h>

#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString NOT_FOUND_STYLE = QStringLiteral("QLineEdit { background: #ffd6d6; }");

} // namespace

// On the view itself, over its viewport: a child of the viewport would be
// scrolled away with the text.
CLogFindBar::CLogFindBar(QTextBrowser& view) : QLineEdit(&view), m_view(view)
{
    setObjectName(QStringLiteral("logFind"));
    setPlaceholderText(QStringLiteral("查找日志（Enter 下一个，Shift+Enter 上一个，Esc 关闭）"));
    setClearButtonEnabled(true);
    hide();
    auto* shortcut = new QShortcut(QKeySequence::Find, &view, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &CLogFindBar::Open);
    // A new text is looked for from where the last one was found.
    connect(this, &QLineEdit::textEdited, this, [this] {
        QTextCursor cursor = m_view.textCursor();
        // A forward find starts at the selection's end. With "ab" selected at 10 to 12, adding "c"
        // must search from 10, or "abc" at 10 would be skipped.
        cursor.setPosition(cursor.selectionStart());
        m_view.setTextCursor(cursor);
        if (!text().isEmpty())
            FindNext();
        else
            ShowFound(true);
    });
    view.viewport()->installEventFilter(this);
}

void CLogFindBar::Open()
{
    Place();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

bool CLogFindBar::FindNext(bool backward)
{
    const QString wanted = text();
    if (wanted.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_view.find(wanted, flags);
    if (!found) {
        // Round the end of the log.
        QTextCursor cursor(m_view.document());
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        // Kept so that a text found nowhere leaves the reader's selection where it was, not at an
        // end of the log.
        const QTextCursor previous = m_view.textCursor();
        m_view.setTextCursor(cursor);
        found = m_view.find(wanted, flags);
        if (!found)
            m_view.setTextCursor(previous);
    }
    ShowFound(found);
    return found;
}

void CLogFindBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindNext(event->modifiers() & Qt::ShiftModifier);
        return;
    case Qt::Key_Escape:
        hide();
        m_view.setFocus(Qt::OtherFocusReason);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

bool CLogFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden bar needs no placing here, since Open places it before showing it.
    if (event->type() == QEvent::Resize && isVisible())
        Place();
    return QLineEdit::eventFilter(watched, event);
}

void CLogFindBar::Place()
{
    const QRect area = m_view.viewport()->geometry();
    // Half the view but at least 240, and never beyond the view less 8: 1000 gives 500, 400 gives
    // 240, 200 gives 192.
    const int width = std::min(area.width() - 8, std::max(240, area.width() / 2));
    resize(width, sizeHint().height());
    move(area.right() - width - 4, area.top() + 4);
}

void CLogFindBar::ShowFound(bool found)
{
    setStyleSheet(found ? QString() : NOT_FOUND_STYLE);
}
