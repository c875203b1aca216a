#include <settings/ScanPage.h>

#include "BoxCorrection.h"
#include "PageLayout.h"

#include <base/Plan.h>
#include <base/PlanOptionLimits.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CScanPage::CScanPage(QWidget* parent)
    : CNormalDlg(parent),
      m_scanIntervalEdit(new QLineEdit(this)),
      m_onlyScanTitleCheck(new QCheckBox(QStringLiteral("只扫描主题列表                (在发主题爆吧时提速不少)"), this)),
      m_scanPageCountEdit(new QLineEdit(this)),
      m_briefLogCheck(new QCheckBox(QStringLiteral("只输出删贴封号"), this)),
      m_threadCountEdit(new QLineEdit(this)),
      m_autoSaveLogCheck(new QCheckBox(QStringLiteral("退出时自动保存日志        (在Log文件夹)"), this)),
      m_clawerInterfaceCheck(new QCheckBox(QStringLiteral("扫描使用客户端接口"), this))
{
    for (QLineEdit* box : {m_scanIntervalEdit, m_scanPageCountEdit, m_threadCountEdit}) {
        AcceptDigitsOnly(box);
        box->setMaximumWidth(NUMBER_BOX_WIDTH);
    }
    CorrectIntegerWhenLeft(m_scanIntervalEdit, SCAN_INTERVAL_LIMIT);
    CorrectIntegerWhenLeft(m_scanPageCountEdit, SCAN_PAGE_COUNT_LIMIT);
    CorrectIntegerWhenLeft(m_threadCountEdit, THREAD_COUNT_LIMIT);
    connect(m_scanPageCountEdit, &QLineEdit::textChanged, this, [this] {
        if (m_pageCountChanged)
            m_pageCountChanged();
    });

    auto* grid = new QGridLayout(this);
    int row = 0;
    AddBoxRow(grid, row++, QStringLiteral("扫描间隔(秒)："), m_scanIntervalEdit, QStringLiteral("(0-600之间的整数)"));
    grid->addWidget(m_onlyScanTitleCheck, row++, 0, 1, 3);
    AddBoxRow(grid, row++, QStringLiteral("扫描每主题最后"), m_scanPageCountEdit, QStringLiteral("页和第1页 (1或1以上)"));
    grid->addWidget(m_briefLogCheck, row++, 0, 1, 3);
    AddBoxRow(grid, row++, QStringLiteral("线程数："), m_threadCountEdit, QStringLiteral("(1-16之间的整数，最好刚好占满网速)"));
    grid->addWidget(m_autoSaveLogCheck, row++, 0, 1, 3);
    grid->addWidget(m_clawerInterfaceCheck, row++, 0, 1, 3);
    FinishGrid(grid, row);
}

void CScanPage::ShowPlan(const CPlan& plan)
{
    m_scanIntervalEdit->setText(QString::number(*plan.m_scanInterval));
    m_onlyScanTitleCheck->setChecked(*plan.m_onlyScanTitle != 0);
    m_scanPageCountEdit->setText(QString::number(*plan.m_scanPageCount));
    m_briefLogCheck->setChecked(*plan.m_briefLog != 0);
    m_threadCountEdit->setText(QString::number(*plan.m_threadCount));
    m_autoSaveLogCheck->setChecked(*plan.m_autoSaveLog != 0);
    m_clawerInterfaceCheck->setChecked(*plan.m_clawerInterface != 0);
}

void CScanPage::ApplyPlan(CPlan& plan) const
{
    *plan.m_scanInterval = ReadBoxInteger(m_scanIntervalEdit->text());
    *plan.m_onlyScanTitle = m_onlyScanTitleCheck->isChecked() ? 1 : 0;
    *plan.m_scanPageCount = ReadBoxInteger(m_scanPageCountEdit->text());
    *plan.m_briefLog = m_briefLogCheck->isChecked() ? 1 : 0;
    *plan.m_threadCount = ReadBoxInteger(m_threadCountEdit->text());
    *plan.m_autoSaveLog = m_autoSaveLogCheck->isChecked() ? 1 : 0;
    *plan.m_clawerInterface = m_clawerInterfaceCheck->isChecked() ? 1 : 0;
}
