// The main window's start and end in a data folder: first-run handling, the
// remembered account and forum, the start-up update check, the daily reset
// of banned users, the saves at the end, and the demo's data folder.

#include "MainWindowTestSupport.h"

#include <main/DesktopDemo.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <core/UserCache.h>

#include <forumlink/ServiceSettings.h>

#include <settings/SettingDlg.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace mainwin_test;

namespace {

using StartupTest = MainWindowTest;

// A file that cannot be opened reads as empty bytes, so a missing file fails the contains and
// equality checks below without a separate existence test.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(StartupTest, FirstRunInAFolderWithoutSettings)
{
    // The settings file has to be there to be removed; its absence is what makes the start below a
    // first run.
    ASSERT_TRUE(QFile::remove(Data() + QStringLiteral("/options.xml")));
    int postInits = 0;
    QStringList presentAtDestroy;
    const int postInit = g_mainDialogPostInitEvent.AddListener([&postInits] { ++postInits; });
    // Runs inside CloseWindow and notes which files are on disk at that moment. It appends in the
    // order of its own array, which the exact list comparison after the close relies on. It holds
    // the local list by reference, so it is taken off again before the test ends.
    const int destroy = g_mainDialogDestroyEvent.AddListener([&] {
        for (const char* file : {"options.xml", "ck.xml", "cache.xml"}) {
            // No account has been chosen in this run, so its files are looked for under the user
            // folder [NULL].
            if (QFile::exists(Data() + QStringLiteral("/User/[NULL]/") + QLatin1String(file)))
                presentAtDestroy << QLatin1String(file);
        }
    });
    OpenWindow();
    // Taken off right after the first opening: the counter is a local held by reference, and the
    // second OpenWindow below must not reach it.
    g_mainDialogPostInitEvent.DeleteListener(postInit);

    EXPECT_EQ(postInits, 1);
    // The first start is over as soon as it began, and the about page was asked for.
    EXPECT_TRUE(ReadFile(Data() + QStringLiteral("/options.xml")).contains("<FirstRun>0</FirstRun>"));
    // A first run opens the settings window instead of putting up a message.
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
    ASSERT_NE(m_dlg->m_settingDlg, nullptr);
    EXPECT_TRUE(m_dlg->m_settingDlg->isVisible());
    EXPECT_EQ(m_dlg->m_settingDlg->CurrentPage(), CSettingDlg::ABOUT_PAGE);
    EXPECT_EQ(*g_globalConfig.m_userName, NULL_USER_NAME);
    EXPECT_TRUE(m_dlg->m_forumNameEdit->text().isEmpty());
    EXPECT_TRUE(m_dlg->m_forumNameEdit->isEnabled());
    EXPECT_EQ(m_dlg->m_pageEdit->text(), QStringLiteral("1"));

    ASSERT_TRUE(CloseWindow());
    g_mainDialogDestroyEvent.DeleteListener(destroy);
    // Saved before plug-ins hear of the end.
    EXPECT_EQ(presentAtDestroy, (QStringList{QStringLiteral("options.xml"), QStringLiteral("ck.xml"),
                                             QStringLiteral("cache.xml")}));
    EXPECT_TRUE(QFile::exists(Data() + QStringLiteral("/Option/默认.xml")));
    // A second start is no first run.
    m_messages.Clear();
    // The first window had its settings window open. Destroying it makes sure the null pointer
    // checked below belongs to the new window.
    m_dlg.reset();
    OpenWindow();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
    EXPECT_EQ(m_dlg->m_settingDlg, nullptr);
}

TEST_F(StartupTest, TheRememberedAccountOpensWithItsForumReadyToSet)
{
    WriteSettings(Q(m_chief.userName), FORUM);
    OpenWindow();
    EXPECT_EQ(m_dlg->m_forumNameEdit->text(), FORUM);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
    // Enter alone sets it.
    m_dlg->m_forumNameEdit->setFocus();
    // Title and button are checked at once, without WaitFor, so the key press has to finish
    // setting the forum before it returns.
    QTest::keyClick(m_dlg->m_forumNameEdit, Qt::Key_Return);
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Korvane - ") + Q(m_chief.userName));
    EXPECT_TRUE(m_dlg->m_startButton->isEnabled());
}

TEST_F(StartupTest, ADamagedCookieFileIsNamedInTheLogWithItsCopy)
{
    WriteSettings(Q(m_chief.userName), FORUM);
    // The log is searched for this exact spelling of the path, so it is built once and used for
    // the file, the log and the copy.
    const QString cookieFile = USERS_DIR + Q(m_chief.userName) + QStringLiteral("/ck.xml");
    QFile file(cookieFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Both Cookie elements are left open, so the text is not well-formed XML and cannot be parsed
    // to its end.
    file.write("<?xml version=\"1.0\"?><Cookie><Cookie>abc");
    // Closing flushes the bytes to disk before the window reads the file.
    file.close();

    OpenWindow();
    const QString log = LogHtml();
    EXPECT_TRUE(log.contains(QStringLiteral("设置文件已损坏，无法读取，已改用默认设置：</font>") + cookieFile)) << log;
    EXPECT_TRUE(log.contains(QStringLiteral("请在设置-账号管理重新登录"))) << log;
    EXPECT_TRUE(log.contains(QStringLiteral("原内容已另存为：</font>") + cookieFile + QStringLiteral(".damaged"))) << log;
    // The copy has to hold the damaged bytes unchanged, not a repaired or default version.
    EXPECT_EQ(ReadFile(cookieFile + QStringLiteral(".damaged")), "<?xml version=\"1.0\"?><Cookie><Cookie>abc");
}

TEST_F(StartupTest, AFailedUpdateCheckShowsInTheStatusLine)
{
    // The simulator publishes no update information.
    WriteSettings(Q(m_chief.userName), QString(), 1);
    OpenWindow();
    // Polled for, because the outcome of the check need not be there yet when OpenWindow returns.
    ASSERT_TRUE(WaitFor([this] {
        return m_dlg->m_stateStatic->text() == QStringLiteral("检查更新失败：获取文件信息失败，在设置里手动检查更新");
    })) << m_dlg->m_stateStatic->text();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
}

TEST_F(StartupTest, BannedUsersAreForgottenAtStartAndThenEveryPeriod)
{
    // The name goes into the live cache and, by the save below, into the account's file. Loading
    // that file at the start therefore cannot explain an empty set; it has to be cleared.
    g_userCache.m_bannedUser.Insert(QStringLiteral("昨天封的人"));
    ASSERT_TRUE(g_userCache.Save(USERS_DIR + Q(m_chief.userName) + QStringLiteral("/cache.xml")));
    // Shortens the reset period, which the demo test passes as BANNED_USER_RESET_PERIOD, so that a
    // periodic reset falls within the test's waiting time.
    OpenWindow(std::chrono::milliseconds(100));
    EXPECT_EQ(g_userCache.m_bannedUser.Size(), 0u);
    // Inserted after the reset at the start, so only a periodic one can remove it. At 100 ms a
    // period, the 5 s wait below leaves room for about 50 of them.
    g_userCache.m_bannedUser.Insert(QStringLiteral("今天封的人"));
    EXPECT_TRUE(WaitFor([] { return g_userCache.m_bannedUser.Size() == 0; }, 5s));
}

TEST_F(StartupTest, TheDemoOpensOnALoggedInAccountWithItsForumAndPlan)
{
    CDesktopDemo demo;
    QString error;
    // Start reports failure by an empty folder name and puts the reason into error.
    const QString folder = demo.Start(Data() + QStringLiteral("/demo"), error);
    ASSERT_FALSE(folder.isEmpty()) << error;
    // As the program enters it.
    ASSERT_TRUE(QDir::setCurrent(folder));
    // The deployment is loaded from ".", so the change of working directory above must come first.
    ASSERT_TRUE(CServiceSettings::GetInstance().LoadDeployment(QStringLiteral(".")));
    // The account is prepared in the callback OpenWindow takes, not before the call. An ASSERT
    // inside a lambda leaves only the lambda: a failure is recorded, but the test body goes on to
    // the checks below.
    OpenWindow(CKorvaneDlg::BANNED_USER_RESET_PERIOD, [&demo, &error] { ASSERT_TRUE(demo.PrepareAccount(error)) << error; });

    EXPECT_EQ(CurrentPlanName(), CDesktopDemo::PLAN_NAME);
    // A scan refuses to start without an illegal rule, so a demo plan with none could not be run.
    EXPECT_FALSE(g_plan.m_illegalRules->empty());
    // Passes at a pace the moderator can follow in the log.
    EXPECT_GE(*g_plan.m_scanInterval, 5);
    EXPECT_EQ(m_dlg->m_forumNameEdit->text(), CDesktopDemo::FORUM_NAME);
    m_dlg->m_forumNameEdit->setFocus();
    QTest::keyClick(m_dlg->m_forumNameEdit, Qt::Key_Return);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
    EXPECT_TRUE(m_dlg->m_startButton->isEnabled());
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Korvane - ") + *g_globalConfig.m_userName);

    // A folder in use is never a demo's.
    CDesktopDemo second;
    // Asked for the folder the first demo is still using, Start has to refuse and name that folder
    // in the error.
    EXPECT_TRUE(second.Start(folder, error).isEmpty());
    EXPECT_TRUE(error.contains(folder)) << error;
}

} // namespace
