/*
 * Builds the thread lock's window and turns its three boxes into the target the worker runs with.
 * 开始 checks the thread id, fills in defaults, switches the controls to running and hands the
 * target to CThornel; 停止 only asks the worker to end. The way back to the stopped controls comes
 * from the worker, through a call queued to the window thread.
 */
#include <thornel/ThornelDlg.h>

#include <thornel/Thornel.h>

#include <helper/PlatformHooks.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The validator also accepts an empty box, so callers must handle empty text. The edit is the
// validator's parent and deletes it.
QLineEdit* DigitsEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// A page or floor that is no positive number is 1, and its box says so.
int PositiveOrOne(QLineEdit* edit)
{
    // toInt gives 0 for empty text and for a number too large for an int, so "99999999999" also
    // becomes 1.
    const int value = edit->text().toInt();
    if (value > 0)
        return value;
    edit->setText(QStringLiteral("1"));
    return 1;
}

} // namespace

CThornelDlg::CThornelDlg(CThornel& thornel, QWidget* parent)
    : CModelessDlg(&thornel.m_dlg, parent), m_tidEdit(DigitsEdit(this)), m_pageEdit(DigitsEdit(this)),
      m_floorEdit(DigitsEdit(this)), m_startButton(new QPushButton(QStringLiteral("开始"), this)),
      m_stopButton(new QPushButton(QStringLiteral("停止"), this)), m_thornel(thornel)
{
    // OpenDialog tests this pointer to keep to one window, and ShowStoppedLater reaches the window
    // through it.
    thornel.m_dlg = this;
    setWindowTitle(QStringLiteral("锁帖"));
    m_pageEdit->setMaximumWidth(60);
    m_floorEdit->setMaximumWidth(60);
    m_stopButton->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("主题ID："), this), 0, 0);
    layout->addWidget(m_tidEdit, 0, 1, 1, 3);
    auto* page = new QHBoxLayout;
    page->addWidget(new QLabel(QStringLiteral("第"), this));
    page->addWidget(m_pageEdit);
    page->addWidget(new QLabel(QStringLiteral("页"), this));
    page->addStretch(1);
    layout->addLayout(page, 1, 0, 1, 4);
    auto* floor = new QHBoxLayout;
    floor->addWidget(new QLabel(QStringLiteral("删除"), this));
    floor->addWidget(m_floorEdit);
    floor->addWidget(new QLabel(QStringLiteral("楼之后的帖子"), this));
    floor->addStretch(1);
    layout->addLayout(floor, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);
    layout->addLayout(buttons, 3, 0, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("主题ID是网址中\"p/\"后面跟的数字"), this), 4, 0, 1, 4);

    connect(m_startButton, &QPushButton::clicked, this, &CThornelDlg::OnStart);
    connect(m_stopButton, &QPushButton::clicked, this, &CThornelDlg::OnStop);
    if (m_thornel.IsRunning())
        ShowRunning();
}

void CThornelDlg::OnStart()
{
    // Without a thread the lock would read nothing, pass after pass.
    if (m_tidEdit->text().isEmpty()) {
        ShowMessage(QStringLiteral("请输入主题ID！"), QCoreApplication::applicationName(), MessageIcon::Error);
        return;
    }
    CThornel::Target target;
    target.tid = m_tidEdit->text();
    // The number is written anew, so "007" is sent as "7" while the box keeps what was typed.
    target.page = QString::number(PositiveOrOne(m_pageEdit));
    // The worker spares floors up to and including this one: 5 deletes from floor 6 on, and an
    // empty box spares floor 1 alone.
    target.floor = PositiveOrOne(m_floorEdit);
    ShowRunning();
    m_thornel.StartWorker(target);
}

void CThornelDlg::OnStop()
{
    // The worker turns the controls back once it has stopped.
    m_thornel.Stop();
}

void CThornelDlg::ShowRunning()
{
    // The casts give the braced list one element type; mixed QLineEdit and QPushButton pointers
    // would not deduce.
    for (QWidget* control : {static_cast<QWidget*>(m_tidEdit), static_cast<QWidget*>(m_pageEdit),
                             static_cast<QWidget*>(m_floorEdit), static_cast<QWidget*>(m_startButton)})
        control->setEnabled(false);
    m_stopButton->setEnabled(true);
}

void CThornelDlg::ShowStopped()
{
    // The texts stay as they were, so another 开始 repeats the same target.
    for (QWidget* control : {static_cast<QWidget*>(m_tidEdit), static_cast<QWidget*>(m_pageEdit),
                             static_cast<QWidget*>(m_floorEdit), static_cast<QWidget*>(m_startButton)})
        control->setEnabled(true);
    m_stopButton->setEnabled(false);
}
