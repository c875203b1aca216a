// The accounts of a data folder and learning an account's user name from its
// cookie, against forumsim.

#include "BaseTestSupport.h"

#include <base/Accounts.h>
#include <base/CurrentUser.h>
#include <base/Session.h>

#include <forumlink/ServiceSettings.h>

#include <forumsim/Simulator.h>

#include <QFileInfo>

using namespace base_test;

namespace {

// Checks the account functions on real files and the user name lookup against a running simulator.
// The first fixture prepares a start in an empty data folder, and its tests create accounts as
// folders with a cookie file, then list, remove and save them. The second starts a simulator,
// writes its service description into the data folder and loads it into the shared service
// settings, so that FetchUserName talks to the simulator. Its teardown has to undo that shared
// setting.
class AccountsTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        PrepareStartup();
    }

    // The cookie is written as plain XML. ck.xml is what makes the folder an account; other files
    // in it do not count.
    void MakeAccount(const QString& name)
    {
        ASSERT_TRUE(WriteFile(AccountFile(name, QStringLiteral("ck.xml")), XmlFile("Cookie", "Cookie", "BDUSS=x;")));
    }
};

TEST_F(AccountsTest, ListHoldsNullFirstThenEveryFolderWithACookieFileByName)
{
    MakeAccount(QStringLiteral("乙"));
    MakeAccount(QStringLiteral("amy"));
    MakeAccount(QStringLiteral("[NULL]"));
    // A folder whose cookie file was deleted is no longer an account.
    ASSERT_TRUE(WriteFile(AccountFile(QStringLiteral("gone"), QStringLiteral("cache.xml")), "<Cache/>"));

    // The accounts were made in another order, so the expected list also shows that the result is
    // sorted.
    EXPECT_EQ(ListAccounts(), (QStringList{QStringLiteral("[NULL]"), QStringLiteral("amy"), QStringLiteral("乙")}));
}

TEST_F(AccountsTest, RemovingDeletesOnlyTheCookieFileAndNeverTheCurrentAccount)
{
    MakeAccount(QStringLiteral("amy"));
    ASSERT_TRUE(WriteFile(AccountFile(QStringLiteral("amy"), QStringLiteral("cache.xml")), "<Cache/>"));
    ASSERT_TRUE(SetCurrentUser(QStringLiteral("amy"), false));
    // The current account is refused and keeps its cookie file. Switching to [NULL] below is what
    // makes amy removable.
    EXPECT_EQ(RemoveAccount(QStringLiteral("amy")), RemoveAccountResult::IS_CURRENT);
    EXPECT_TRUE(IsAccount(QStringLiteral("amy")));

    ASSERT_TRUE(SetCurrentUser(QStringLiteral("[NULL]"), false));
    EXPECT_EQ(RemoveAccount(QStringLiteral("amy")), RemoveAccountResult::REMOVED);
    EXPECT_FALSE(IsAccount(QStringLiteral("amy")));
    EXPECT_TRUE(QFileInfo::exists(AccountFile(QStringLiteral("amy"), QStringLiteral("cache.xml"))));
    // The folder still exists with its cache.xml, but without a cookie file there is no account
    // left to remove.
    EXPECT_EQ(RemoveAccount(QStringLiteral("amy")), RemoveAccountResult::NOT_REMOVED);
    EXPECT_EQ(RemoveAccount(QStringLiteral("../amy")), RemoveAccountResult::NOT_REMOVED);
}

TEST_F(AccountsTest, SavingTheCurrentAccountsCookieAlsoChangesTheCookieInUse)
{
    MakeAccount(QStringLiteral("amy"));
    ASSERT_TRUE(SetCurrentUser(QStringLiteral("amy"), false));

    ASSERT_TRUE(SaveAccountCookie(QStringLiteral("bob"), QStringLiteral("BDUSS=bob;")));
    // Saving another account's cookie must leave the one in memory alone: amy is current, so her
    // cookie stays in use.
    EXPECT_EQ(*g_cookieConfig.m_cookie, QStringLiteral("BDUSS=x;"));
    EXPECT_TRUE(IsAccount(QStringLiteral("bob")));

    ASSERT_TRUE(SaveAccountCookie(QStringLiteral("amy"), QStringLiteral("BDUSS=new;")));
    EXPECT_EQ(*g_cookieConfig.m_cookie, QStringLiteral("BDUSS=new;"));
    // The new value is in use in memory, yet must not be readable in the file.
    EXPECT_FALSE(ReadFile(AccountFile(QStringLiteral("amy"), QStringLiteral("ck.xml"))).contains("new"));

    EXPECT_FALSE(SaveAccountCookie(QStringLiteral("../bob"), QStringLiteral("BDUSS=bob;")));
}

class UserNameTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        forumsim::SimulatorOptions options;
        options.forums = {{"模拟吧", 10}};
        m_sim = std::make_unique<forumsim::Simulator>(options);
        m_sim->Start();
        // The simulator has to be started before its service file is written, and the file has to
        // exist before LoadDeployment reads the folder.
        m_sim->WriteServiceXml((Data() + QStringLiteral("/service.xml")).toStdString());
        ASSERT_TRUE(CServiceSettings::GetInstance().LoadDeployment(Data()));
    }

    void TearDown() override
    {
        m_sim.reset();
        // The settings object is shared by the whole process, so without this reset later tests
        // would still be directed at the simulator that has just been destroyed.
        CServiceSettings::GetInstance().UseDefault();
        DataFolderTest::TearDown();
    }

    std::unique_ptr<forumsim::Simulator> m_sim;
};

TEST_F(UserNameTest, CookieOfALoginGivesItsUserName)
{
    const forumsim::AccountRecord account = m_sim->Account(forumsim::Role::Chief);
    // Starts as true so that the check for false below proves FetchUserName set it.
    bool timedOut = true;
    EXPECT_EQ(FetchUserName(QString::fromStdString(account.Cookie()), &timedOut),
              QString::fromStdString(account.userName));
    EXPECT_FALSE(timedOut);
    // A successful lookup leaves no page dump behind; the next test expects one when no name is
    // found.
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/login_forum.txt")));
}

TEST_F(UserNameTest, CookieWithoutALoginGivesNoNameAndKeepsThePageForDiagnosis)
{
    const QString cookie = QStringLiteral("BDUSS=NotALoginAtAll0123456789;STOKEN=feedface;");
    bool timedOut = true;
    EXPECT_TRUE(FetchUserName(cookie, &timedOut).isEmpty());
    EXPECT_FALSE(timedOut);
    // The server did answer, so this is no timeout, and the received page is kept in the data
    // folder. On failure the first 200 bytes are printed.
    const QByteArray dump = ReadFile(Data() + QStringLiteral("/login_forum.txt"));
    EXPECT_TRUE(dump.contains("PageData.user")) << dump.left(200).constData();
}

}  // namespace
