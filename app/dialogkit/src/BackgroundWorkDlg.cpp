/*
 * Keeps a window in step with a job on another thread, using the atomic m_cancel to ask the job to
 * end. SetBody completes the layout, ShowProgress displays interim reports, and ShowDone marks the
 * run finished. A close request before that only sets m_cancel and m_closeWhenDone; ShowDone then
 * calls OnCancel again, which this time joins the thread and ends the dialog.
 */
#include <dialogkit/BackgroundWorkDlg.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CBackgroundWorkDlg::CBackgroundWorkDlg(const QString& startText, QWidget* parent)
    : CNormalDlg(parent), m_progress(new QProgressBar(this)), m_status(new QLabel(this)),
      // Without a parent until SetBody: a widget joins the keyboard's order
      // when it joins the window, and the buttons come after the content.
      m_stop(new QPushButton(QStringLiteral("停止"))), m_close(new QPushButton(QStringLiteral("关闭")))
{
    setSizeGripEnabled(true);
    m_progress->setObjectName(QStringLiteral("progress"));
    // An empty range makes the bar show a busy animation until ShowProgress sets a maximum above
    // 0.
    m_progress->setRange(0, 0);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setText(startText);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_close->setObjectName(QStringLiteral("close"));
    m_stop->setAutoDefault(false);
    m_close->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CBackgroundWorkDlg::~CBackgroundWorkDlg()
{
    StopAndJoin();
    // Buttons that SetBody never placed have no parent to delete them.
    if (!m_stop->parent()) {
        delete m_stop;
        delete m_close;
    }
}

void CBackgroundWorkDlg::SetBody(QWidget* body)
{
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_stop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    // Adding this row gives m_stop its parent. The body should already be a child of the window by
    // now, or it would come after m_stop in the tab order.
    layout->addLayout(progressRow);
    layout->addWidget(body, 1);
    layout->addLayout(bottom);
}

void CBackgroundWorkDlg::StopAndJoin()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CBackgroundWorkDlg::Stop()
{
    m_cancel = true;
    m_stop->setEnabled(false);
    m_status->setText(QStringLiteral("正在停止…"));
}

void CBackgroundWorkDlg::ShowProgress(int value, int maximum, const QString& text)
{
    if (m_finished)
        return;
    m_progress->setRange(0, maximum);
    m_progress->setValue(value);
    if (!m_cancel)
        m_status->setText(text);
}

void CBackgroundWorkDlg::ShowDone(const QString& status)
{
    m_finished = true;
    m_stop->setEnabled(false);
    m_status->setText(status);
    // Listeners run before a pending close is carried out, so they still find the window open.
    emit finished();
    if (m_closeWhenDone)
        OnCancel();
}

void CBackgroundWorkDlg::OnOK() {}

void CBackgroundWorkDlg::OnCancel()
{
    if (!m_finished) {
        m_closeWhenDone = true;
        Stop();
        return;
    }
    StopAndJoin();
    EndDialog(Rejected);
}

void CBackgroundWorkDlg::OnClose()
{
    OnCancel();
}
