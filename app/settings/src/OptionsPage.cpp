#include <settings/OptionsPage.h>

#include <base/AppObjects.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>

#include <helper/FileHelper.h>
#include <helper/PlatformHooks.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString CAPTION = QStringLiteral("Korvane");

void ShowError(const QString& text)
{
    ShowMessage(text, CAPTION, MessageIcon::Error);
}

}  // namespace

const QString COptionsPage::LABEL_PREFIX = QStringLiteral("当前方案：");

COptionsPage::COptionsPage(QWidget* parent)
    : CNormalDlg(parent),
      m_currentOptionStatic(new QLabel(LABEL_PREFIX, this)),
      m_list(new QListWidget(this)),
      m_edit(new QLineEdit(this)),
      m_newButton(new QPushButton(QStringLiteral("新建方案"), this)),
      m_deleteButton(new QPushButton(QStringLiteral("删除方案"), this)),
      m_renameButton(new QPushButton(QStringLiteral("重命名方案"), this)),
      m_loadButton(new QPushButton(QStringLiteral("加载方案"), this)),
      m_saveButton(new QPushButton(QStringLiteral("写入选中方案"), this))
{
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { m_edit->setText(item->text()); });
    connect(m_newButton, &QPushButton::clicked, this, &COptionsPage::OnNew);
    connect(m_deleteButton, &QPushButton::clicked, this, &COptionsPage::OnDelete);
    connect(m_renameButton, &QPushButton::clicked, this, &COptionsPage::OnRename);
    connect(m_loadButton, &QPushButton::clicked, this, &COptionsPage::OnLoad);
    connect(m_saveButton, &QPushButton::clicked, this, &COptionsPage::OnWriteSelected);

    auto* buttons = new QGridLayout;
    buttons->addWidget(m_edit, 0, 0, 1, 3);
    buttons->addWidget(m_newButton, 1, 0);
    buttons->addWidget(m_deleteButton, 1, 1);
    buttons->addWidget(m_renameButton, 1, 2);
    buttons->addWidget(m_loadButton, 2, 0);
    buttons->addWidget(m_saveButton, 2, 1);
    auto* below = new QHBoxLayout;
    below->addLayout(buttons);
    below->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_currentOptionStatic);
    layout->addWidget(m_list, 1);
    layout->addLayout(below);
}

void COptionsPage::ShowPlans(const QString& planName)
{
    SetLabel(planName);
    m_list->clear();
    m_list->addItems(ListPlans());
}

QString COptionsPage::PlanName() const
{
    return m_currentOptionStatic->text().mid(LABEL_PREFIX.size());
}

void COptionsPage::SetLabel(const QString& planName)
{
    m_currentOptionStatic->setText(LABEL_PREFIX + planName);
}

QString COptionsPage::SelectedName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

bool COptionsPage::TakeName(QString& name)
{
    name = m_edit->text();
    if (name.isEmpty()) {
        ShowError(QStringLiteral("方案名不能为空！"));
        return false;
    }
    // The name becomes a file name in the plan folder, and nothing else.
    if (!IsSafeFileTitle(name)) {
        ShowError(QStringLiteral("方案名不能包含 / 或控制字符，也不能是 . 或 .."));
        return false;
    }
    return true;
}

void COptionsPage::OnNew()
{
    QString name;
    if (!TakeName(name))
        return;
    CreateDir(PLAN_DIR);
    if (PlanExists(name)) {
        ShowError(QStringLiteral("方案已存在！"));
        return;
    }
    m_list->addItem(name);
    m_list->setCurrentRow(m_list->count() - 1);
    OnWriteSelected();
    OnLoad();
}

void COptionsPage::OnDelete()
{
    const int row = m_list->currentRow();
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    if (!DeletePlanFile(name)) {
        ShowError(QStringLiteral("删除方案失败！"));
        return;
    }
    delete m_list->takeItem(row);
    if (m_list->count() == 0) {
        // No plan file is left to fall back on: the live plan is the defaults
        // at once, whatever the window does next.
        g_plan.UseDefault();
        if (m_showPlan)
            m_showPlan(g_plan);
        return;
    }
    m_list->setCurrentRow(std::max(0, row - 1));
    OnLoad();
}

void COptionsPage::OnRename()
{
    QString name;
    if (!TakeName(name))
        return;
    const int row = m_list->currentRow();
    const QString oldName = SelectedName();
    if (oldName.isEmpty())
        return;
    if (!RenamePlanFile(oldName, name)) {
        ShowError(QStringLiteral("重命名方案失败！"));
        return;
    }
    if (*g_userConfig.m_plan == oldName) {
        *g_userConfig.m_plan = name;
        SetLabel(name);
    } else if (PlanName() == oldName) {
        // The pages show the renamed plan: "确定" must write it under its new
        // name, not bring the old file back.
        SetLabel(name);
    }
    m_list->item(row)->setText(name);
    m_list->setCurrentRow(row);
}

void COptionsPage::OnLoad()
{
    const QString name = SelectedName();
    if (name.isEmpty()) {
        ShowError(QStringLiteral("请选择一个方案！"));
        return;
    }
    CPlan plan;
    plan.Load(PlanPath(name));
    if (m_showPlan)
        m_showPlan(plan);
    SetLabel(name);
}

void COptionsPage::OnWriteSelected()
{
    const QString name = SelectedName();
    if (name.isEmpty()) {
        ShowError(QStringLiteral("请选择一个方案！"));
        return;
    }
    CreateDir(PLAN_DIR);
    CPlan plan;
    if (m_applyPlan)
        m_applyPlan(plan);
    plan.Save(PlanPath(name));
}
