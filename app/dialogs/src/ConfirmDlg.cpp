/*
 * Asks the user whether one found item should be processed and returns the answer as a bool,
 * whichever thread asks. On the GUI thread Confirm runs the dialog modally; for another thread it
 * queues a dialog to the GUI thread and blocks on a future until that one finishes. The
 * constructor fills in the text and selects the matched part. The first show opens the pictures
 * and may hold the answer buttons back, as the CConfirmPacing passed in decides. EndConfirmations
 * answers the queued dialogs and later questions with "no" until BeginConfirmations lifts that.
 */
#include <dialogs/ConfirmDlg.h>

#include "DialogUnits.h"

#include <dialogs/ImageViewDlg.h>

#include <core/ImageCache.h>
#include <core/Operation.h>

#include <forumlink/ServiceSettings.h>

#include <helper/PlatformHooks.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <future>
#include <memory>
#include <set>

namespace {

// What the dialog shows of an item: the text the rules saw first, so that
// the matched position needs no shift, then who wrote it and where.
QString ItemText(const TBObject& object)
{
    QString text = object.GetContent() + QStringLiteral("\r\n\r\n作者：") + object.authorNameShow;
    if (object.objectType == TBObject::POST_OBJECT) {
        // objectType tells which derived class the reference really is, so each cast is made only
        // under its own value. A thread adds nothing beyond its author.
        const auto& post = static_cast<const PostInfo&>(object);
        text += QStringLiteral("\r\n等级：") + post.levelId + QStringLiteral("\r\n楼层：") + post.floor;
    } else if (object.objectType == TBObject::LZL_OBJECT) {
        text += QStringLiteral("\r\n回复楼层：") + static_cast<const LzlInfo&>(object).floor;
    }
    return text;
}

// The edit keeps one character for a CR LF pair where the text has two, so
// an index into the text moves back by the pairs before it.
int DocumentPosition(const QString& text, int index)
{
    // Only pairs wholly before index count: in "ab\r\ncd" the "c" has index 4, one pair lies
    // before it, and the result is 3. The loop bound also keeps text[i + 1] inside the text for an
    // index up to its size.
    int position = index;
    for (int i = 0; i + 1 < index; ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            --position;
    }
    return position;
}

// The page of the item on the forum's web host.
QString ItemUrl(const TBObject& object)
{
    const QString& host = *Service().m_webHost;
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        return host + QStringLiteral("/p/") + object.tid;
    case TBObject::POST_OBJECT: {
        const QString& pid = static_cast<const PostInfo&>(object).pid;
        // The two-argument arg fills all markers in one pass, so a percent sign in an id is not
        // taken for a marker: tid 12 and pid 34 give /p/12?pid=34#34.
        return host + QStringLiteral("/p/%1?pid=%2#%2").arg(object.tid, pid);
    }
    case TBObject::LZL_OBJECT: {
        // A sub-post's commentId serves as pid, cid and fragment: tid 12 and comment 56 give
        // /p/12?pid=56&cid=56#56.
        const QString& cid = static_cast<const LzlInfo&>(object).commentId;
        return host + QStringLiteral("/p/%1?pid=%2&cid=%2#%2").arg(object.tid, cid);
    }
    }
    return QString();
}

} // namespace

CConfirmDlg::CConfirmDlg(const Operation* operation, CConfirmPacing& pacing, QWidget* parent)
    : CNormalDlg(parent), m_edit(new QPlainTextEdit(this)), m_static(new QLabel(QStringLiteral("是否处理？"), this)),
      m_explorerButton(new QPushButton(QStringLiteral("浏览器"), this)),
      m_okButton(new QPushButton(QStringLiteral("是"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("否"), this)), m_operation(operation), m_pacing(pacing)
{
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_static->setObjectName(QStringLiteral("static"));
    m_explorerButton->setObjectName(QStringLiteral("explorer"));
    m_okButton->setObjectName(QStringLiteral("ok"));
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    m_okButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_static);
    buttons->addStretch(1);
    buttons->addWidget(m_explorerButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttons);
    resize(DialogUnitsToPixels(*this, 421, 277));

    connect(m_explorerButton, &QPushButton::clicked, this, &CConfirmDlg::OnBnClickedButton1);
    connect(m_okButton, &QPushButton::clicked, this, &CConfirmDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CConfirmDlg::OnCancel);
    // A finished dialog can live on until its deferred deletion, so the viewer is closed here at
    // once and not left to the destructor.
    connect(this, &QDialog::finished, this, [this] {
        if (m_imageViewDlg)
            m_imageViewDlg->DestroyWindow();
    });
    m_buttonTimer.setSingleShot(true);
    connect(&m_buttonTimer, &QTimer::timeout, this, &CConfirmDlg::OnTimer);

    // A null operation is allowed; the text then stays empty and only the question and the buttons
    // are shown.
    if (m_operation) {
        setWindowTitle(m_operation->title);
        if (m_operation->object) {
            const QString text = ItemText(*m_operation->object);
            m_edit->setPlainText(text);
            // A match past the end of the text selects what there is of it.
            const qsizetype size = text.size();
            // Both ends are kept inside the text and in order: with 10 characters, pos 8 and
            // length 5 give 8 and 10, and a negative length selects nothing. The sum is made in
            // qsizetype so that it cannot overflow int.
            const auto start = static_cast<int>(std::clamp<qsizetype>(m_operation->pos, 0, size));
            const auto end = static_cast<int>(
                std::clamp<qsizetype>(qsizetype(m_operation->pos) + std::max(m_operation->length, 0), start, size));
            QTextCursor cursor = m_edit->textCursor();
            // The first call places the anchor, the second moves the cursor away from it, which
            // makes the selection. Without the conversion each CR LF before the match would push
            // the selection one character too far.
            cursor.setPosition(DocumentPosition(text, start));
            cursor.setPosition(DocumentPosition(text, end), QTextCursor::KeepAnchor);
            m_edit->setTextCursor(cursor);
        }
    }
}

CConfirmDlg::~CConfirmDlg()
{
    // The viewer clears m_imageViewDlg as it goes, which must still exist then.
    delete m_imageViewDlg;
}

int CConfirmDlg::DoModal()
{
    return exec();
}

namespace {

// GUI thread only.
bool confirmationsEnded = false;
// Holds the dialogs Confirm has opened for other threads, from their creation until they finish.
std::set<CConfirmDlg*> openConfirmations;

}  // namespace

void CConfirmDlg::BeginConfirmations()
{
    confirmationsEnded = false;
}

void CConfirmDlg::EndConfirmations()
{
    // Set first, so that a question already queued is refused when its turn comes and opens no
    // dialog after this call.
    confirmationsEnded = true;
    // Each one leaves the set as it finishes.
    const std::set<CConfirmDlg*> open = openConfirmations;
    // Looping over the set itself would break, as finishing erases from it and invalidates the
    // iterator. The copied pointers stay usable because deletion is put off with deleteLater.
    for (CConfirmDlg* dialog : open)
        dialog->EndDialog(QDialog::Rejected);
}

// The answer is "no" without an application object or once confirmations have ended. Operation and
// pacing are used by reference and must stay alive until the call returns.
bool CConfirmDlg::Confirm(const Operation& operation, CConfirmPacing& pacing)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Waiting for a queued call here would block the very event loop that has to run it, so the
    // dialog runs its own loop instead.
    if (QThread::currentThread() == app->thread()) {
        if (confirmationsEnded)
            return false;
        CConfirmDlg dialog(&operation, pacing);
        return dialog.DoModal() == QDialog::Accepted;
    }
    // The asking thread waits below, so operation outlives the dialog's
    // answer. A queued call that never runs (the application went away
    // first) drops its promise, which wakes the caller with "no".
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = promise->get_future();
    QMetaObject::invokeMethod(
        app,
        [promise, &operation, &pacing] {
            // Tested when the call runs, not when it is queued: the flag belongs to the GUI thread
            // and may have changed in between.
            if (confirmationsEnded) {
                promise->set_value(false);
                return;
            }
            auto* dialog = new CConfirmDlg(&operation, pacing);
            openConfirmations.insert(dialog);
            connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
                openConfirmations.erase(dialog);
                // This wakes the asking thread, which may return and destroy operation, so the
                // dialog must not read it from here on.
                promise->set_value(result == QDialog::Accepted);
                // The dialog is still emitting finished at this point, so it may only be deleted
                // later, from the event loop.
                dialog->deleteLater();
            });
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        },
        Qt::QueuedConnection);
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false;
    }
}

void CConfirmDlg::OnOK()
{
    // While the buttons wait, neither Enter nor Escape answers.
    if (m_okButton->isEnabled())
        EndDialog(QDialog::Accepted);
}

void CConfirmDlg::OnCancel()
{
    if (m_cancelButton->isEnabled())
        EndDialog(QDialog::Rejected);
}

void CConfirmDlg::OnClose()
{
    // Closing the window answers "no" even while the buttons wait, as no enabled check is made
    // here.
    EndDialog(QDialog::Rejected);
}

void CConfirmDlg::showEvent(QShowEvent* event)
{
    CNormalDlg::showEvent(event);
    // A window can get several show events, for example after being minimised; the guard keeps the
    // beep, the pictures and the button delay to the first.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CConfirmDlg::OnInitDialog()
{
    if (m_operation) {
        m_edit->ensureCursorVisible();
        if (m_operation->object) {
            std::vector<QString> urls;
            GetImageUrls(*m_operation->object, urls);
            if (!urls.empty())
                CImageViewDlg::ShowImages(&m_imageViewDlg, this, std::move(urls));
        }
        // Only a showing with an operation counts for the pacing. If a wait is due, both buttons
        // stay disabled until OnTimer.
        if (m_pacing.TakeShowing()) {
            m_okButton->setEnabled(false);
            m_cancelButton->setEnabled(false);
            m_buttonTimer.start(m_pacing.ButtonDelay());
        }
    }
    QApplication::beep();
}

void CConfirmDlg::OnTimer()
{
    m_okButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    // A disabled button cannot hold the keyboard focus, so it is given to "是" once the wait is
    // over.
    m_okButton->setFocus();
}

void CConfirmDlg::OnBnClickedButton1()
{
    if (m_operation && m_operation->object)
        OpenURL(ItemUrl(*m_operation->object));
}
