/*
 * Turns a label into a clickable text by tracking two states, pointer over it and left button
 * held. Enter and leave events switch the colour through SetHot, and a click is emitted only when
 * a release follows a press that was not cancelled in between.
 */
#include <dialogkit/TextButton.h>

#include <QMouseEvent>
#include <QPalette>

CTextButton::CTextButton(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    SetHot(false);
}

void CTextButton::SetColors(const QColor& normal, const QColor& hot)
{
    m_normalColor = normal;
    m_hotColor = hot;
    // Applies the new colours at once, even while the mouse is on the text.
    SetHot(m_hot);
}

QColor CTextButton::TextColor() const
{
    return palette().color(QPalette::WindowText);
}

void CTextButton::SetHot(bool hot)
{
    m_hot = hot;
    // Starts from the present palette so that only the text colour changes.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, hot ? m_hotColor : m_normalColor);
    setPalette(colors);
    update();
}

void CTextButton::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    SetHot(true);
}

void CTextButton::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    // Leaving cancels the press, so a later release cannot count as a click.
    m_pressed = false;
    SetHot(false);
}

void CTextButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CTextButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Cleared before clicked() is emitted, so a slot that runs an event loop finds no press
        // pending.
        m_pressed = false;
        event->accept();
        // Released beside the text, the press is taken back, as with any button.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
