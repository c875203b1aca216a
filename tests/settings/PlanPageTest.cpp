// The plans page: new, rename, delete, load and write, and what "确定" and
// "取消" then make of the account's plan.

#include "SettingsTestSupport.h"

#include <settings/OptionsPage.h>
#include <settings/ScanPage.h>

#include <base/AppObjects.h>
#include <base/Paths.h>
#include <base/PlanFiles.h>
#include <base/UserConfig.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace mainwin_test;
using namespace settings_test;

namespace {

class PlanPageTest : public SettingsTest {
protected:
    COptionsPage* Page() const { return m_settings->m_optionsPage; }

    void Select(const QString& name)
    {
        const QList<QListWidgetItem*> found = Page()->m_list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        Page()->m_list->setCurrentItem(found.first());
    }

    QStringList Listed() const
    {
        QStringList names;
        for (int row = 0; row < Page()->m_list->count(); ++row)
            names << Page()->m_list->item(row)->text();
        return names;
    }

    QString Label() const { return Page()->m_currentOptionStatic->text(); }

    void WriteOtherPlan(const QString& name, int scanInterval)
    {
        CPlan plan;
        *plan.m_scanInterval = scanInterval;
        ASSERT_TRUE(plan.Save(PlanPath(name)));
    }

    QString SavedPlanName() const
    {
        CUserConfig account;
        EXPECT_TRUE(account.Load(USER_CONFIG_PATH));
        return *account.m_plan;
    }
};

TEST_F(PlanPageTest, ANewPlanGetsThePagesValuesAndIsShown)
{
    WriteOtherPlan(QStringLiteral("test"), 30);
    ASSERT_TRUE(OpenSettings());
    ShowPage(CSettingDlg::OPTIONS_PAGE);
    EXPECT_EQ(Label(), QStringLiteral("当前方案：") + PLAN);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("test"), PLAN}));

    const struct {
        QString name;
        QStringList messages;
    } refused[] = {
        {QString(), {QStringLiteral("方案名不能为空！")}},
        {QStringLiteral("test"), {QStringLiteral("方案已存在！")}},
        {QStringLiteral("../outside"), {QStringLiteral("方案名不能包含 / 或控制字符，也不能是 . 或 ..")}},
    };
    for (const auto& c : refused) {
        m_messages.Clear();
        Page()->m_edit->setText(c.name);
        Page()->m_newButton->click();
        EXPECT_EQ(m_messages.Texts(), c.messages) << c.name.toStdString();
    }
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("test"), PLAN}));
    EXPECT_FALSE(QFile::exists(Data() + QStringLiteral("/outside.xml")));

    m_messages.Clear();
    TypeAndLeave(m_settings->m_scanPage->m_scanIntervalEdit, QStringLiteral("55"));
    Page()->m_edit->setText(QStringLiteral("新方案"));
    Page()->m_newButton->click();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(',');
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("test"), PLAN, QStringLiteral("新方案")}));
    EXPECT_EQ(Page()->m_list->currentItem()->text(), QStringLiteral("新方案"));
    EXPECT_EQ(Label(), QStringLiteral("当前方案：新方案"));
    EXPECT_EQ(*ReadPlan(QStringLiteral("新方案"))->m_scanInterval, 55);
    // Nothing live changed before "确定".
    EXPECT_EQ(*g_plan.m_scanInterval, 1);
    EXPECT_EQ(*g_userConfig.m_plan, PLAN);
}

TEST_F(PlanPageTest, RenamingThePlanInUseKeepsItInUse)
{
    WriteOtherPlan(QStringLiteral("其他"), 30);
    ASSERT_TRUE(OpenSettings());
    // Another plan: the label stays.
    Select(QStringLiteral("其他"));
    Page()->m_edit->setText(QStringLiteral("别的"));
    Page()->m_renameButton->click();
    EXPECT_EQ(Label(), QStringLiteral("当前方案：") + PLAN);
    EXPECT_TRUE(PlanExists(QStringLiteral("别的")));
    EXPECT_FALSE(PlanExists(QStringLiteral("其他")));

    // Onto a plan that exists: refused, nothing replaced.
    Select(PLAN);
    Page()->m_edit->setText(QStringLiteral("别的"));
    Page()->m_renameButton->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("重命名方案失败！")});
    EXPECT_EQ(*ReadPlan(QStringLiteral("别的"))->m_scanInterval, 30);

    Page()->m_edit->setText(QStringLiteral("改名"));
    Page()->m_renameButton->click();
    EXPECT_EQ(Label(), QStringLiteral("当前方案：改名"));
    EXPECT_EQ(*g_userConfig.m_plan, QStringLiteral("改名"));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("别的"), QStringLiteral("改名")}));
    ClickOk();
    ASSERT_TRUE(SettingsClosed());
    EXPECT_EQ(SavedPlanName(), QStringLiteral("改名"));
    EXPECT_FALSE(PlanExists(PLAN));
}

TEST_F(PlanPageTest, DeletingTheLastPlanResetsTheLivePlanAtOnce)
{
    WriteOtherPlan(QStringLiteral("其他"), 30);
    ASSERT_TRUE(OpenSettings());
    // The line before the deleted one is loaded.
    Select(QStringLiteral("其他"));
    Page()->m_deleteButton->click();
    EXPECT_EQ(Listed(), QStringList{PLAN});
    EXPECT_EQ(Page()->m_list->currentRow(), 0);
    EXPECT_EQ(m_settings->m_scanPage->m_scanIntervalEdit->text(), QStringLiteral("1"));

    Select(PLAN);
    Page()->m_deleteButton->click();
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_FALSE(PlanExists(PLAN));
    const CPlan defaults;
    EXPECT_EQ(*g_plan.m_scanInterval, *defaults.m_scanInterval);
    EXPECT_EQ(m_settings->m_scanPage->m_scanIntervalEdit->text(), QString::number(*defaults.m_scanInterval));
    // Even when the window is then cancelled.
    ClickCancel();
    ASSERT_TRUE(SettingsClosed());
    EXPECT_EQ(*g_plan.m_scanInterval, *defaults.m_scanInterval);
}

TEST_F(PlanPageTest, ALoadedPlanBecomesTheAccountsOnlyWhenConfirmed)
{
    WriteOtherPlan(QStringLiteral("其他"), 30);
    for (const bool confirm : {false, true}) {
        ASSERT_TRUE(OpenSettings());
        Select(QStringLiteral("其他"));
        Page()->m_loadButton->click();
        EXPECT_EQ(Label(), QStringLiteral("当前方案：其他"));
        EXPECT_EQ(m_settings->m_scanPage->m_scanIntervalEdit->text(), QStringLiteral("30"));
        TypeAndLeave(m_settings->m_scanPage->m_threadCountEdit, QStringLiteral("7"));
        if (confirm)
            ClickOk();
        else
            ClickCancel();
        ASSERT_TRUE(SettingsClosed());
        EXPECT_EQ(*g_userConfig.m_plan, confirm ? QStringLiteral("其他") : PLAN);
        EXPECT_EQ(SavedPlanName(), confirm ? QStringLiteral("其他") : PLAN);
        EXPECT_EQ(*g_plan.m_scanInterval, confirm ? 30 : 1);
        EXPECT_EQ(*g_plan.m_threadCount, confirm ? 7 : 2);
        EXPECT_EQ(*ReadPlan(QStringLiteral("其他"))->m_threadCount, confirm ? 7 : 2);
        EXPECT_EQ(*ReadPlan(PLAN)->m_scanInterval, 1);
    }
}

TEST_F(PlanPageTest, LoadAndWriteWantASelectedPlan)
{
    ASSERT_TRUE(OpenSettings());
    Page()->m_list->clearSelection();
    Page()->m_list->setCurrentRow(-1);
    Page()->m_loadButton->click();
    Page()->m_saveButton->click();
    EXPECT_EQ(m_messages.Texts(), (QStringList{QStringLiteral("请选择一个方案！"), QStringLiteral("请选择一个方案！")}));
    // Writing the selected plan leaves the live plan alone.
    Select(PLAN);
    TypeAndLeave(m_settings->m_scanPage->m_scanIntervalEdit, QStringLiteral("88"));
    Page()->m_saveButton->click();
    EXPECT_EQ(*ReadPlan(PLAN)->m_scanInterval, 88);
    EXPECT_EQ(*g_plan.m_scanInterval, 1);
}

}  // namespace
