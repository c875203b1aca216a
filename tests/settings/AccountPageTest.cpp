// The accounts page: what a login leads to (the login window's outcome is
// given here; the browser itself is LoginRoadTest's), deleting and
// switching accounts.

#include "SettingsTestSupport.h"

#include <settings/OptionsPage.h>
#include <settings/ScanPage.h>
#include <settings/UsersPage.h>

#include <base/Accounts.h>
#include <base/AppObjects.h>
#include <base/CookieConfig.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>
#include <base/PlanFiles.h>
#include <base/UserConfig.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace mainwin_test;
using namespace settings_test;

namespace {

class AccountPageTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_junior = m_sim->Account(forumsim::Role::Junior);
    }

    CUsersPage* Page() const { return m_settings->m_usersPage; }

    QStringList Listed() const
    {
        QStringList names;
        for (int row = 0; row < Page()->m_list->count(); ++row)
            names << Page()->m_list->item(row)->text();
        return names;
    }

    void Select(const QString& name)
    {
        const QList<QListWidgetItem*> found = Page()->m_list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        Page()->m_list->setCurrentItem(found.first());
    }

    // The next login window ends as a browser login of name with cookie would.
    void NextLoginGives(const QString& name, const QString& cookie)
    {
        Page()->m_runLogin = [name, cookie](QWidget*, QString& userName, QString& loginCookie) {
            userName = name;
            loginCookie = cookie;
            return true;
        };
    }

    static QString StoredCookie(const QString& name)
    {
        CCookieConfig config;
        EXPECT_TRUE(config.Load(USERS_DIR + name + QStringLiteral("/ck.xml")));
        return *config.m_cookie;
    }

    forumsim::AccountRecord m_junior;
};

TEST_F(AccountPageTest, TheAccountInUseIsNeverDeleted)
{
    const QString junior = WriteAccount(Q(m_junior.Cookie()), Q(m_junior.userName));
    ASSERT_TRUE(OpenSettings());
    EXPECT_EQ(Page()->m_currentUserStatic->text(), QStringLiteral("当前账号：") + Q(m_chief.userName));
    EXPECT_EQ(Listed().first(), NULL_USER_NAME);
    EXPECT_EQ(Listed().size(), 3);

    Select(Q(m_chief.userName));
    Page()->m_deleteButton->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("不能删除当前账号！请重启程序后先切换到[NULL]账号")});
    EXPECT_TRUE(IsAccount(Q(m_chief.userName)));

    // Another account loses its cookie file only; the line before it is selected.
    const int row = int(Listed().indexOf(junior));
    Select(junior);
    Page()->m_deleteButton->click();
    EXPECT_FALSE(Listed().contains(junior));
    EXPECT_FALSE(IsAccount(junior));
    EXPECT_TRUE(QFile::exists(USERS_DIR + junior));
    EXPECT_EQ(Page()->m_list->currentRow(), row - 1);
}

TEST_F(AccountPageTest, AnAccountLoggedInAgainIsUpdatedNotListedTwice)
{
    ASSERT_TRUE(OpenSettings());
    const QString fresh = QStringLiteral("BDUSS=") + QString(60, QLatin1Char('n')) + QStringLiteral(";STOKEN=") +
                          QString(60, QLatin1Char('s')) + QLatin1Char(';');
    // The service may spell the name with other letter cases.
    NextLoginGives(Q(m_chief.userName), fresh);
    Page()->m_loginButton->click();
    EXPECT_EQ(Listed().count(Q(m_chief.userName)), 1);
    EXPECT_EQ(Page()->m_list->currentItem()->text(), Q(m_chief.userName));
    EXPECT_EQ(StoredCookie(Q(m_chief.userName)), fresh);
    // The account in use sends the new cookie at once.
    EXPECT_EQ(*g_cookieConfig.m_cookie, fresh);

    // A new account is listed and selected, but not made current.
    NextLoginGives(Q(m_junior.userName), Q(m_junior.Cookie()));
    Page()->m_loginButton->click();
    EXPECT_EQ(Listed().last(), Q(m_junior.userName));
    EXPECT_EQ(Page()->m_list->currentItem()->text(), Q(m_junior.userName));
    EXPECT_EQ(CurrentUserName(), Q(m_chief.userName));
    EXPECT_EQ(StoredCookie(Q(m_junior.userName)), Q(m_junior.Cookie()));
}

TEST_F(AccountPageTest, TheFirstAccountLoggedInBecomesCurrent)
{
    WriteSettings(NULL_USER_NAME);
    ASSERT_TRUE(OpenSettings());
    EXPECT_EQ(Page()->m_currentUserStatic->text(), QStringLiteral("当前账号：[NULL]"));
    NextLoginGives(Q(m_junior.userName), Q(m_junior.Cookie()));
    Page()->m_loginButton->click();
    EXPECT_EQ(CurrentUserName(), Q(m_junior.userName));
    EXPECT_EQ(*g_cookieConfig.m_cookie, Q(m_junior.Cookie()));
    EXPECT_EQ(Page()->m_currentUserStatic->text(), QStringLiteral("当前账号：") + Q(m_junior.userName));
}

TEST_F(AccountPageTest, SwitchingShowsTheOtherAccountsPlanUntilAForumIsSet)
{
    // The junior's own plan.
    CPlan plan;
    *plan.m_scanInterval = 45;
    ASSERT_TRUE(plan.Save(PlanPath(QStringLiteral("助理"))));
    const QString junior = WriteAccount(Q(m_junior.Cookie()), Q(m_junior.userName));
    CUserConfig settings;
    *settings.m_plan = QStringLiteral("助理");
    ASSERT_TRUE(settings.Save(USERS_DIR + junior + QStringLiteral("/options.xml")));

    ASSERT_TRUE(OpenSettings());
    EXPECT_TRUE(Page()->m_switchButton->isEnabled());
    Select(junior);
    Page()->m_switchButton->click();
    EXPECT_EQ(CurrentUserName(), junior);
    EXPECT_EQ(Page()->m_currentUserStatic->text(), QStringLiteral("当前账号：") + junior);
    EXPECT_EQ(m_settings->m_scanPage->m_scanIntervalEdit->text(), QStringLiteral("45"));
    EXPECT_EQ(m_settings->m_optionsPage->m_currentOptionStatic->text(), QStringLiteral("当前方案：助理"));
    ClickCancel();
    ASSERT_TRUE(SettingsClosed());

    // Once a forum is set, only a restart changes the account.
    SetForumAndWait();
    ASSERT_TRUE(OpenSettings());
    EXPECT_FALSE(Page()->m_switchButton->isEnabled());
    EXPECT_TRUE(Page()->m_loginButton->isEnabled());
    EXPECT_TRUE(Page()->m_deleteButton->isEnabled());
    Select(Q(m_chief.userName));
    Page()->OnSwitch();
    EXPECT_EQ(CurrentUserName(), junior);
}

}  // namespace
