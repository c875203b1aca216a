// The scan and operate pages and the window around them: corrections when a
// box is left, the ban controls' enabling, what "确定", "取消" and the title
// bar's close do to the live plan and its file, and forgetting the reply
// history when the scanned depth changes.

#include "SettingsTestSupport.h"

#include <settings/OperatePage.h>
#include <settings/ScanPage.h>
#include <settings/AboutPage.h>

#include <base/AppObjects.h>
#include <base/GlobalConfig.h>
#include <base/Paths.h>

#include <forumlink/ServiceSettings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <dialogkit/TextButton.h>

using namespace mainwin_test;
using namespace settings_test;

namespace {

using SettingPagesTest = SettingsTest;

TEST_F(SettingPagesTest, NumbersOutOfRangeAreCorrectedWhenTheirBoxIsLeft)
{
    ASSERT_TRUE(OpenSettings());
    CScanPage* scan = m_settings->m_scanPage;
    COperatePage* operate = m_settings->m_operatePage;
    // The trigger counts are editable only with banning and blacklisting on.
    operate->m_banCheck->setChecked(true);
    operate->m_defriendCheck->setChecked(true);
    const struct {
        CSettingDlg::Page page;
        QLineEdit* box;
        QString typed;
        QString shown;
    } cases[] = {
        {CSettingDlg::SCAN_PAGE, scan->m_scanIntervalEdit, QStringLiteral("700"), QStringLiteral("5")},
        {CSettingDlg::SCAN_PAGE, scan->m_scanIntervalEdit, QStringLiteral("600"), QStringLiteral("600")},
        {CSettingDlg::SCAN_PAGE, scan->m_threadCountEdit, QStringLiteral("0"), QStringLiteral("2")},
        {CSettingDlg::SCAN_PAGE, scan->m_threadCountEdit, QStringLiteral("17"), QStringLiteral("2")},
        {CSettingDlg::SCAN_PAGE, scan->m_threadCountEdit, QStringLiteral("16"), QStringLiteral("16")},
        {CSettingDlg::SCAN_PAGE, scan->m_scanPageCountEdit, QStringLiteral("0"), QStringLiteral("1")},
        {CSettingDlg::SCAN_PAGE, scan->m_scanPageCountEdit, QStringLiteral("3"), QStringLiteral("3")},
        {CSettingDlg::OPERATE_PAGE, operate->m_deleteIntervalEdit, QStringLiteral("61"), QStringLiteral("1.5")},
        {CSettingDlg::OPERATE_PAGE, operate->m_deleteIntervalEdit, QStringLiteral("-0.5"), QStringLiteral("1.5")},
        {CSettingDlg::OPERATE_PAGE, operate->m_deleteIntervalEdit, QStringLiteral("0.25"), QStringLiteral("0.25")},
        {CSettingDlg::OPERATE_PAGE, operate->m_banTrigCountEdit, QStringLiteral("0"), QStringLiteral("1")},
        {CSettingDlg::OPERATE_PAGE, operate->m_defriendTrigCountEdit, QStringLiteral("0"), QStringLiteral("1")},
        {CSettingDlg::OPERATE_PAGE, operate->m_defriendTrigCountEdit, QStringLiteral("4"), QStringLiteral("4")},
    };
    for (const auto& c : cases) {
        ShowPage(c.page);
        TypeAndLeave(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.shown) << "typed " << c.typed.toStdString();
    }
    // The corrected boxes are what "确定" takes.
    ClickOk();
    ASSERT_TRUE(SettingsClosed());
    EXPECT_EQ(*g_plan.m_scanInterval, 600);
    EXPECT_EQ(*g_plan.m_threadCount, 16);
    EXPECT_EQ(*g_plan.m_scanPageCount, 3);
    EXPECT_FLOAT_EQ(*g_plan.m_deleteInterval, 0.25f);
    EXPECT_EQ(*g_plan.m_banTrigCount, 1);
    EXPECT_EQ(*g_plan.m_defriendTrigCount, 4);
}

TEST_F(SettingPagesTest, BanAndBlacklistControlsFollowTheirCheckBoxes)
{
    WritePlan([](CPlan& plan) {
        *plan.m_banID = 0;
        *plan.m_defriend = 1;
    });
    ASSERT_TRUE(OpenSettings());
    COperatePage* page = m_settings->m_operatePage;
    const auto banControls = [page] {
        return std::vector<bool>{page->m_banDurationCombo->isEnabled(), page->m_banReasonEdit->isEnabled(),
                                 page->m_banTrigCountEdit->isEnabled()};
    };
    EXPECT_EQ(banControls(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(page->m_defriendTrigCountEdit->isEnabled());

    ShowPage(CSettingDlg::OPERATE_PAGE);
    page->m_banCheck->click();
    EXPECT_EQ(banControls(), (std::vector<bool>{true, true, true}));
    page->m_defriendCheck->click();
    EXPECT_FALSE(page->m_defriendTrigCountEdit->isEnabled());
    page->m_banCheck->click();
    EXPECT_EQ(banControls(), (std::vector<bool>{false, false, false}));
}

TEST_F(SettingPagesTest, ADurationTheServiceRefusesShowsAndIsSavedAsTheLongest)
{
    OpenWindow();
    // A plan file cannot hold it (the core refuses it when loading); a plan
    // set from elsewhere can.
    *g_plan.m_banDuration = 7;
    ASSERT_TRUE(OpenSettings());
    EXPECT_EQ(m_settings->m_operatePage->m_banDurationCombo->currentText(), QStringLiteral("10"));
    ClickOk();
    ASSERT_TRUE(SettingsClosed());
    EXPECT_EQ(*g_plan.m_banDuration, 10);
    EXPECT_EQ(*ReadPlan(PLAN)->m_banDuration, 10);
}

TEST_F(SettingPagesTest, ConfirmingMakesThePagesTheLivePlanAndSavesThem)
{
    ASSERT_TRUE(OpenSettings());
    CScanPage* scan = m_settings->m_scanPage;
    COperatePage* operate = m_settings->m_operatePage;
    TypeAndLeave(scan->m_scanIntervalEdit, QStringLiteral("42"));
    scan->m_onlyScanTitleCheck->setChecked(true);
    scan->m_clawerInterfaceCheck->setChecked(true);
    ShowPage(CSettingDlg::OPERATE_PAGE);
    operate->m_banCheck->setChecked(true);
    operate->m_banDurationCombo->setCurrentIndex(1);
    TypeAndLeave(operate->m_banReasonEdit, QStringLiteral("发布广告 & 刷屏"));
    TypeAndLeave(operate->m_deleteIntervalEdit, QStringLiteral("2.5"));
    // On in every plan that does not say otherwise.
    EXPECT_TRUE(operate->m_retryRefusedCheck->isChecked());
    operate->m_retryRefusedCheck->setChecked(false);
    m_settings->m_aboutPage->m_autoCheckUpdate->setChecked(true);
    ClickOk();
    ASSERT_TRUE(SettingsClosed());

    const std::unique_ptr<CPlan> saved = ReadPlan(PLAN);
    for (const CPlan* plan : {static_cast<const CPlan*>(&g_plan), static_cast<const CPlan*>(saved.get())}) {
        EXPECT_EQ(*plan->m_scanInterval, 42);
        EXPECT_EQ(*plan->m_onlyScanTitle, 1);
        EXPECT_EQ(*plan->m_clawerInterface, 1);
        EXPECT_EQ(*plan->m_banID, 1);
        EXPECT_EQ(*plan->m_banDuration, 3);
        EXPECT_EQ(*plan->m_banReason, QStringLiteral("发布广告 & 刷屏"));
        EXPECT_FLOAT_EQ(*plan->m_deleteInterval, 2.5f);
        EXPECT_EQ(*plan->m_retryRefusedOperations, 0);
    }
    // The forum context sends the plan's ban reason as it now stands.
    EXPECT_EQ(*g_plan.m_banReason, QStringLiteral("发布广告 & 刷屏"));
    CGlobalConfig global;
    ASSERT_TRUE(global.Load(GLOBAL_CONFIG_PATH));
    EXPECT_EQ(*global.m_autoUpdate, 1);
}

TEST_F(SettingPagesTest, ChangingTheScannedDepthForgetsTheReplyHistory)
{
    const struct {
        const char* name;
        bool changePageCount;
        int briefLog;
        bool logged;
        bool forgotten;
    } cases[] = {
        {"page count", true, 0, true, true},
        {"page count, brief log", true, 1, false, true},
        {"scan interval only", false, 0, false, false},
    };
    OpenWindow();
    for (const auto& c : cases) {
        m_dlg->Log().Clear();
        g_userCache.m_reply.Set(123, 4);
        {
            std::lock_guard<std::mutex> lock(g_plan.m_optionsLock);
            *g_plan.m_briefLog = c.briefLog;
        }
        ASSERT_TRUE(OpenSettings());
        if (c.changePageCount)
            TypeAndLeave(m_settings->m_scanPage->m_scanPageCountEdit, QStringLiteral("2"));
        else
            TypeAndLeave(m_settings->m_scanPage->m_scanIntervalEdit, QStringLiteral("9"));
        ClickOk();
        ASSERT_TRUE(SettingsClosed());
        QCoreApplication::processEvents();
        EXPECT_EQ(LogHtml().contains(QStringLiteral("<font color=green>清除历史回复</font>")), c.logged) << c.name;
        EXPECT_EQ(g_userCache.m_reply.Size() == 0, c.forgotten) << c.name;
    }
}

TEST_F(SettingPagesTest, TheTitleBarsCloseAsksWhetherToSave)
{
    OpenWindow();
    const struct {
        MessageAnswer answer;
        bool closed;
        int scanInterval;
    } cases[] = {
        {MessageAnswer::Cancel, false, 1},
        {MessageAnswer::No, true, 1},
        {MessageAnswer::Yes, true, 77},
    };
    for (const auto& c : cases) {
        MessageAnswerer answers([&c](const MessageRequest&) { return c.answer; });
        if (!m_settings) {
            ASSERT_TRUE(OpenSettings());
        }
        TypeAndLeave(m_settings->m_scanPage->m_scanIntervalEdit, QStringLiteral("77"));
        m_settings->close();
        EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral("保存设置？")});
        // The answer is acted on before close() returns.
        EXPECT_EQ(m_settings->isVisible(), !c.closed);
        if (c.closed) {
            ASSERT_TRUE(SettingsClosed());
        }
        EXPECT_EQ(*g_plan.m_scanInterval, c.scanInterval);
        EXPECT_EQ(*ReadPlan(PLAN)->m_scanInterval, c.scanInterval);
    }
}

TEST_F(SettingPagesTest, CancelDiscardsEveryChange)
{
    ASSERT_TRUE(OpenSettings());
    TypeAndLeave(m_settings->m_scanPage->m_scanIntervalEdit, QStringLiteral("77"));
    m_settings->m_aboutPage->m_autoCheckUpdate->setChecked(true);
    ClickCancel();
    ASSERT_TRUE(SettingsClosed());
    EXPECT_EQ(*g_plan.m_scanInterval, 1);
    EXPECT_EQ(*ReadPlan(PLAN)->m_scanInterval, 1);
    EXPECT_EQ(*g_globalConfig.m_autoUpdate, 0);
}

TEST_F(SettingPagesTest, TheUpdateCheckSaysWhatItFound)
{
    ASSERT_TRUE(OpenSettings());
    CAboutPage* about = m_settings->m_aboutPage;
    int manualUpdates = 0;
    about->m_manuallyUpdate = [&manualUpdates] { ++manualUpdates; };
    const struct {
        const char* name;
        MessageAnswer answer;
        QStringList texts;
        int manualUpdates;
    } cases[] = {
        // The simulator publishes no update information.
        {"not readable, manual update", MessageAnswer::Yes, {QStringLiteral("获取文件信息失败，手动更新？")}, 1},
        {"not readable, no", MessageAnswer::No, {QStringLiteral("获取文件信息失败，手动更新？")}, 1},
    };
    for (const auto& c : cases) {
        MessageAnswerer answers([&c](const MessageRequest&) { return c.answer; });
        QTest::mouseClick(static_cast<QWidget*>(about->m_checkUpdateStatic), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return answers.Texts().size() == c.texts.size() && !about->IsCheckingUpdate(); }))
            << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.Texts(), c.texts) << c.name;
        EXPECT_EQ(manualUpdates, c.manualUpdates) << c.name;
    }
    // The newest version already.
    about->m_checkUpdate = [] { return UPDATE_NO_UPDATE; };
    MessageAnswerer answers([](const MessageRequest& request) { return request.defaultAnswer; });
    QTest::mouseClick(static_cast<QWidget*>(about->m_checkUpdateStatic), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !answers.Texts().isEmpty(); }));
    EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral("已经是最新版本")});
}

TEST_F(SettingPagesTest, TheMakerButtonOpensTheMakersProfilePage)
{
    ASSERT_TRUE(OpenSettings());
    QStringList opened;
    SetUrlOpener([&opened](const QString& url) {
        opened << url;
        return true;
    });
    QTest::mouseClick(static_cast<QWidget*>(m_settings->m_aboutPage->m_makerStatic), Qt::LeftButton);
    SetUrlOpener({});
    EXPECT_EQ(opened, QStringList{*Service().m_makerProfileUrl});
    EXPECT_TRUE(opened.value(0).startsWith(Q(m_sim->BaseUrl()))) << opened.value(0).toStdString();
}

TEST_F(SettingPagesTest, TheMainWindowOpensOneSettingsWindowOnThePageAskedFor)
{
    ASSERT_TRUE(OpenSettings());
    EXPECT_EQ(m_settings->CurrentPage(), CSettingDlg::SCAN_PAGE);
    // "规则" is open, with its three pages under it.
    EXPECT_TRUE(m_settings->m_tree->topLevelItem(2)->isExpanded());
    EXPECT_EQ(m_settings->m_tree->topLevelItem(2)->childCount(), 3);
    QTest::mouseClick(m_dlg->m_settingButton, Qt::LeftButton);
    EXPECT_EQ(m_dlg->m_settingDlg, m_settings.data());
    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows += qobject_cast<CSettingDlg*>(window) && window->isVisible();
    EXPECT_EQ(windows, 1);
    ClickCancel();
    ASSERT_TRUE(SettingsClosed());

    // A start without illegal rules: the illegal rules page.
    SetForumAndWait();
    ClickStart();
    m_settings = m_dlg->m_settingDlg;
    ASSERT_TRUE(m_settings);
    EXPECT_EQ(m_settings->CurrentPage(), CSettingDlg::ILLEGAL_RULES_PAGE);
}

}  // namespace
