/*
 * Leads every way of ending a dialog through the overridable OnOK(), OnCancel() and OnClose().
 * EndDialog() and DestroyWindow() do the actual ending. The class also serves for pages embedded
 * in a window, which pass Enter and Escape on to their parent.
 */
#include <dialogkit/NormalDlg.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The dialog a button belongs to: a page inside a window has buttons of its own.
const QDialog* DialogOf(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (const auto* dialog = qobject_cast<const QDialog*>(w))
            return dialog;
    }
    return nullptr;
}

} // namespace

CNormalDlg::CNormalDlg(QWidget* parent) : QDialog(parent), m_resize(this) {}

void CNormalDlg::accept()
{
    OnOK();
}

void CNormalDlg::reject()
{
    OnCancel();
}

void CNormalDlg::EndDialog(int result)
{
    // Goes straight to QDialog::done(): accept() or reject() would lead back into OnOK() or
    // OnCancel(), which could then call themselves without end.
    QDialog::done(result);
}

void CNormalDlg::DestroyWindow()
{
    QDialog::done(QDialog::Rejected);
}

void CNormalDlg::OnClose()
{
    DestroyWindow();
}

void CNormalDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        if (isWindow())
            OnCancel();
        else
            event->ignore();
        return;
    }
    // Enter on the numeric pad carries KeypadModifier, so it needs its own case to count as
    // unmodified.
    const bool plain = !event->modifiers() || (event->modifiers() & Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible() && DialogOf(button) == this) {
                // A disabled default button still uses up the key, so Enter cannot reach OnOK()
                // around it.
                if (button->isEnabled())
                    button->click();
                return;
            }
        }
        if (isWindow())
            OnOK();
        else
            event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNormalDlg::closeEvent(QCloseEvent* event)
{
    OnClose();
    // OnClose() may decline by leaving the dialog visible; the close event is then refused.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void CNormalDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_resize.Resize();
}
