#include <dialogkit/BackgroundWorkDlg.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CBackgroundWorkDlg::CBackgroundWorkDlg(const QString& startText, QWidget* parent)
    : CNormalDlg(parent), m_progress(new QProgressBar(this)), m_status(new QLabel(this)),
      m_stop(new QPushButton(QStringLiteral("停止"), this)), m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setSizeGripEnabled(true);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 0);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setText(startText);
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
    layout->addLayout(bottom);
}

CBackgroundWorkDlg::~CBackgroundWorkDlg()
{
    StopAndJoin();
}

void CBackgroundWorkDlg::SetBody(QWidget* body)
{
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, body, 1);
    // The body was made after the buttons, so it follows them in the focus
    // chain; its last widget goes before them again.
    QWidget* last = body;
    for (QWidget* w = m_close->nextInFocusChain(); w != this && (w == body || body->isAncestorOf(w));
         w = w->nextInFocusChain())
        last = w;
    setTabOrder(last, m_stop);
    setTabOrder(m_stop, m_close);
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
