/*
 * Builds the page-range window and turns its buttons into calls on a worker it does not own. Start
 * puts the range in order, checks it, locks the inputs and hands it over. Stop merely asks the run
 * to end; the controls change back when the worker's finished call arrives as ShowRunning(false).
 */
#include "DefriendDlg.h"

#include "DefriendWorker.h"

#include <dialogkit/DialogButton.h>

#include <helper/PlatformHooks.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <utility>

namespace {

QLineEdit* MakePageEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Digits or nothing can be typed, so no minus sign. An empty field, or a number too large for
    // an int, reads as 0 in OnStart.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    edit->setMaximumWidth(70);
    return edit;
}


}  // namespace

CDefriendDlg::CDefriendDlg(CDefriendWorker& worker, QWidget* parent)
    : CModelessDlg(parent),
      m_startPage(MakePageEdit("startPage", this)),
      m_endPage(MakePageEdit("endPage", this)),
      m_untilNoNew(new QCheckBox(QStringLiteral("拉黑直到没有新关注的"), this)),
      m_start(MakeDialogButton(QStringLiteral("开始"), "start", this)),
      m_stop(MakeDialogButton(QStringLiteral("停止"), "stop", this)),
      m_status(new QLabel(this)),
      m_worker(worker)
{
    setWindowTitle(QStringLiteral("批量拉黑"));
    m_untilNoNew->setObjectName(QStringLiteral("untilNoNew"));
    m_status->setObjectName(QStringLiteral("status"));
    m_stop->setEnabled(false);

    auto* pages = new QHBoxLayout;
    pages->addWidget(new QLabel(QStringLiteral("从第"), this));
    pages->addWidget(m_startPage);
    pages->addWidget(new QLabel(QStringLiteral("页到第"), this));
    pages->addWidget(m_endPage);
    pages->addWidget(new QLabel(QStringLiteral("页"), this));
    pages->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_untilNoNew);
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    auto* note = new QLabel(
        QStringLiteral("只有大吧主能用，页数指的是吧务后台-用户管理-会员列表的，不是会员中心的"), this);
    note->setWordWrap(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    // The two rows were made without a parent; adding them hands them to the window's layout.
    layout->addLayout(pages);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->addWidget(note);
    layout->addStretch(1);

    connect(m_untilNoNew, &QCheckBox::toggled, this, [this](bool ticked) {
        // The mode starts with the newest followers, on the first page.
        if (ticked)
            m_startPage->setText(QStringLiteral("1"));
        // Unticking leaves the 1 in the field and makes it editable again.
        m_startPage->setEnabled(!ticked);
    });
    connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_worker.Stop(); });

    // The worker may still be busy with a run started from an earlier window. Without this, Stop
    // would be disabled and the run could not be ended from here.
    if (m_worker.IsRunning()) {
        ShowRunning(true);
        m_status->setText(QStringLiteral("拉黑中"));
    }
    resize(380, 170);
}

void CDefriendDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
}

void CDefriendDlg::ShowRunning(bool running)
{
    // Two conditions hold this field: after a run in the until-no-new mode it stays locked, as the
    // box is still ticked.
    m_startPage->setEnabled(!running && !m_untilNoNew->isChecked());
    m_endPage->setEnabled(!running);
    m_untilNoNew->setEnabled(!running);
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    if (!running)
        m_status->clear();
}

void CDefriendDlg::OnStart()
{
    QString start = m_startPage->text();
    QString end = m_endPage->text();
    // Pages given backwards are swapped, in the fields too: 9 and 3 become 3 and 9. An empty end
    // page counts as 0, so 5 and nothing become nothing and 5, which the next check refuses.
    if (end.toInt() < start.toInt()) {
        std::swap(start, end);
        m_startPage->setText(start);
        m_endPage->setText(end);
    }
    // After the swap the start is the smaller number, so this one check covers both pages.
    if (start.toInt() <= 0) {
        ShowMessage(QStringLiteral("起始页数应大于0！"), QString(), MessageIcon::Error);
        return;
    }
    // The controls are locked before the thread begins. The worker's finished call is queued for
    // this thread, so even a very short run unlocks them after this handler has returned.
    ShowRunning(true);
    m_worker.Start(start, end, m_untilNoNew->isChecked());
}

void CDefriendDlg::OnCancel()
{
    // Escape closes the window; a run goes on.
    DestroyWindow();
}
