#include <settings/OperatePage.h>

#include "BoxCorrection.h"
#include "PageLayout.h"

#include <base/Plan.h>
#include <base/PlanOptionLimits.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// "违规" [box] "次后…": the box inside its sentence.
QWidget* CountRow(QWidget* page, QLineEdit* box, const QString& after)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("违规"), row));
    layout->addWidget(box);
    layout->addWidget(new QLabel(after, row));
    layout->addStretch(1);
    return row;
}

}  // namespace

COperatePage::COperatePage(QWidget* parent)
    : CNormalDlg(parent),
      m_deleteCheck(new QCheckBox(QStringLiteral("删除违规贴"), this)),
      m_banCheck(new QCheckBox(QStringLiteral("封禁违规贴作者"), this)),
      m_defriendCheck(new QCheckBox(QStringLiteral("拉黑违规贴作者                (小吧主不能用)"), this)),
      m_deleteIntervalEdit(new QLineEdit(this)),
      m_banDurationCombo(new QComboBox(this)),
      m_banReasonEdit(new QLineEdit(this)),
      m_banTrigCountEdit(new QLineEdit(this)),
      m_defriendTrigCountEdit(new QLineEdit(this)),
      m_confirmCheck(new QCheckBox(QStringLiteral("操作违规贴前确认            (防止误封误删)"), this)),
      m_clientBanInterfaceCheck(new QCheckBox(QStringLiteral("封禁用客户端接口            (小吧可封10天)"), this)),
      m_retryRefusedCheck(new QCheckBox(QStringLiteral("操作太快被拒时稍后自动重试    (并放慢删贴)"), this))
{
    for (const int days : BAN_DURATIONS)
        m_banDurationCombo->addItem(QString::number(days));
    m_deleteIntervalEdit->setMaximumWidth(NUMBER_BOX_WIDTH);
    CorrectDecimalWhenLeft(m_deleteIntervalEdit, DELETE_INTERVAL_LIMIT);
    for (QLineEdit* box : {m_banTrigCountEdit, m_defriendTrigCountEdit}) {
        AcceptDigitsOnly(box);
        box->setMaximumWidth(NUMBER_BOX_WIDTH);
        CorrectIntegerWhenLeft(box, TRIG_COUNT_LIMIT);
    }
    connect(m_banCheck, &QCheckBox::toggled, this, &COperatePage::UpdateEnabled);
    connect(m_defriendCheck, &QCheckBox::toggled, this, &COperatePage::UpdateEnabled);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_deleteCheck, row++, 0, 1, 3);
    grid->addWidget(m_banCheck, row++, 0, 1, 3);
    grid->addWidget(m_defriendCheck, row++, 0, 1, 3);
    AddBoxRow(grid, row++, QStringLiteral("删贴间隔(秒)："), m_deleteIntervalEdit, QStringLiteral("(0-60，删贴太快会出验证码)"));
    AddBoxRow(grid, row++, QStringLiteral("封号时长(天)："), m_banDurationCombo, QStringLiteral("(小吧主只能封1天不然会失败)"));
    grid->addWidget(new QLabel(QStringLiteral("封号原因："), this), row, 0);
    grid->addWidget(m_banReasonEdit, row++, 1, 1, 3);
    grid->addWidget(CountRow(this, m_banTrigCountEdit, QStringLiteral("次后封禁")), row++, 0, 1, 3);
    grid->addWidget(CountRow(this, m_defriendTrigCountEdit, QStringLiteral("次后拉黑")), row++, 0, 1, 3);
    grid->addWidget(m_confirmCheck, row++, 0, 1, 3);
    grid->addWidget(m_clientBanInterfaceCheck, row++, 0, 1, 3);
    grid->addWidget(m_retryRefusedCheck, row++, 0, 1, 3);
    FinishGrid(grid, row);
    UpdateEnabled();
}

void COperatePage::ShowPlan(const CPlan& plan)
{
    m_deleteCheck->setChecked(*plan.m_delete != 0);
    m_banCheck->setChecked(*plan.m_banID != 0);
    m_defriendCheck->setChecked(*plan.m_defriend != 0);
    m_deleteIntervalEdit->setText(FormatBoxDecimal(*plan.m_deleteInterval));
    m_banDurationCombo->setCurrentIndex(BanDurationIndex(*plan.m_banDuration));
    m_banReasonEdit->setText(*plan.m_banReason);
    m_banTrigCountEdit->setText(QString::number(*plan.m_banTrigCount));
    m_defriendTrigCountEdit->setText(QString::number(*plan.m_defriendTrigCount));
    m_confirmCheck->setChecked(*plan.m_confirm != 0);
    m_clientBanInterfaceCheck->setChecked(*plan.m_clientBanInterface != 0);
    m_retryRefusedCheck->setChecked(*plan.m_retryRefusedOperations != 0);
    UpdateEnabled();
}

void COperatePage::ApplyPlan(CPlan& plan) const
{
    *plan.m_delete = m_deleteCheck->isChecked() ? 1 : 0;
    *plan.m_banID = m_banCheck->isChecked() ? 1 : 0;
    *plan.m_defriend = m_defriendCheck->isChecked() ? 1 : 0;
    *plan.m_deleteInterval = ReadBoxDecimal(m_deleteIntervalEdit->text());
    *plan.m_banDuration = BanDurationAt(m_banDurationCombo->currentIndex());
    *plan.m_banReason = m_banReasonEdit->text();
    *plan.m_banTrigCount = ReadBoxInteger(m_banTrigCountEdit->text());
    *plan.m_defriendTrigCount = ReadBoxInteger(m_defriendTrigCountEdit->text());
    *plan.m_confirm = m_confirmCheck->isChecked() ? 1 : 0;
    *plan.m_clientBanInterface = m_clientBanInterfaceCheck->isChecked() ? 1 : 0;
    *plan.m_retryRefusedOperations = m_retryRefusedCheck->isChecked() ? 1 : 0;
}

void COperatePage::UpdateEnabled()
{
    const bool ban = m_banCheck->isChecked();
    m_banDurationCombo->setEnabled(ban);
    m_banReasonEdit->setEnabled(ban);
    m_banTrigCountEdit->setEnabled(ban);
    m_defriendTrigCountEdit->setEnabled(m_defriendCheck->isChecked());
}
