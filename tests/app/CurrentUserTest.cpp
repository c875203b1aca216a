// Choosing, loading and saving the current account, from the first start in
// an empty folder to switching between accounts.

#include "BaseTestSupport.h"

#include <base/AppEvents.h>
#include <base/CurrentUser.h>
#include <base/Session.h>

#include <QFileInfo>

using namespace base_test;

namespace {

// Follows the current account through startup, first run, switching, veto and saving at exit.
// Tests lay out account folders and the global options file as an earlier run would have left
// them, call LoadStartupSettings, and then compare the global settings objects and the files on
// disk. SetCurrentUser is watched through its events before and after the switch. The helpers only
// write files, so nothing they write takes effect until a load or a switch reads it.
class CurrentUserTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        PrepareStartup();
    }

    // An account folder as an earlier run left it.
    void MakeAccount(const QString& name, const QString& plan, const QString& forum)
    {
        // The cookie carries the account's name, so a test can tell whose cookie was loaded: 甲
        // gives BDUSS=甲;.
        ASSERT_TRUE(WriteFile(AccountFile(name, QStringLiteral("ck.xml")),
                              XmlFile("Cookie", "Cookie", QStringLiteral("BDUSS=") + name + QLatin1Char(';'))));
        ASSERT_TRUE(WriteFile(AccountFile(name, QStringLiteral("options.xml")),
                              "<User><Plan>" + plan.toUtf8() + "</Plan><ForumName>" + forum.toUtf8() +
                                  "</ForumName></User>"));
    }

    // Each call replaces the whole file, which lets a test try several remembered names in turn.
    void MakeGlobal(const QString& userName)
    {
        ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/options.xml"),
                              "<Global><FirstRun>0</FirstRun><UserName>" + userName.toUtf8() +
                                  "</UserName></Global>"));
    }
};

TEST_F(CurrentUserTest, FirstStartInAnEmptyFolderKeepsEverythingItMadeAtTheEnd)
{
    LoadStartupSettings();
    EXPECT_EQ(CurrentUserName(), QStringLiteral("[NULL]"));
    EXPECT_EQ(CurrentPlanName(), QStringLiteral("默认"));
    EXPECT_EQ(*g_plan.m_scanInterval, 5);
    EXPECT_EQ(GetCurrentUserDir(), Data() + QStringLiteral("/User/[NULL]/"));

    // The first call returns true and at once writes FirstRun as 0 to the options file, so the
    // second returns false.
    EXPECT_TRUE(TakeFirstRun());
    EXPECT_TRUE(ReadFile(Data() + QStringLiteral("/options.xml")).contains("<FirstRun>0</FirstRun>"));
    EXPECT_FALSE(TakeFirstRun());

    // Without a plan folder the plan is not written, and that is no failure.
    EXPECT_TRUE(SaveOnDestroy(CurrentPlanName()));
    for (const char* file : {"options.xml", "ck.xml", "cache.xml"})
        EXPECT_TRUE(QFileInfo::exists(AccountFile(QStringLiteral("[NULL]"), QString::fromLatin1(file)))) << file;
    // Saving must not create the plan folder itself. Once the test makes it, the same call writes
    // the plan file too.
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/Option")));

    ASSERT_TRUE(QDir(Data()).mkdir(QStringLiteral("Option")));
    EXPECT_TRUE(SaveOnDestroy(CurrentPlanName()));
    EXPECT_TRUE(QFileInfo::exists(Data() + QStringLiteral("/Option/默认.xml")));
}

TEST_F(CurrentUserTest, RememberedAccountMustStillHoldItsCookieFileInsideTheUserFolder)
{
    MakeAccount(QStringLiteral("甲"), QStringLiteral("默认"), QString());
    // "../outside" would put the account's files outside the data folder.
    ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/outside/ck.xml"), XmlFile("Cookie", "Cookie", "x")));
    const struct {
        QString remembered;
        QString expected;
    } cases[] = {
        {QStringLiteral("甲"), QStringLiteral("甲")},
        {QStringLiteral("乙"), QStringLiteral("[NULL]")},
        {QStringLiteral("../outside"), QStringLiteral("[NULL]")},
    };
    // 甲 has a cookie file and is accepted, while 乙 has no folder at all. For ../outside a cookie
    // file does exist, since User/../outside leads to the one written above, so the name itself
    // has to be turned down.
    for (const auto& c : cases) {
        MakeGlobal(c.remembered);
        LoadStartupSettings();
        EXPECT_EQ(CurrentUserName(), c.expected) << c.remembered.toStdString();
    }

    // The folder and its options.xml remain, but without the cookie file the remembered name falls
    // back to [NULL].
    ASSERT_TRUE(QFile::remove(AccountFile(QStringLiteral("甲"), QStringLiteral("ck.xml"))));
    MakeGlobal(QStringLiteral("甲"));
    LoadStartupSettings();
    EXPECT_EQ(CurrentUserName(), QStringLiteral("[NULL]"));
}

TEST_F(CurrentUserTest, SwitchingSavesTheOldAccountThenLoadsEveryFileOfTheNewOne)
{
    MakeAccount(QStringLiteral("甲"), QStringLiteral("严格"), QStringLiteral("模拟吧"));
    // The interval 7 differs from the default of 5, so reading 7 after the switch proves this plan
    // file was loaded.
    ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/Option/严格.xml"), "<Plan><ScanInterval>7</ScanInterval></Plan>"));
    LoadStartupSettings();
    // Puts a mark in the old account's cache: after the switch it must be gone from memory and
    // present in that account's cache.xml.
    g_userCache.m_trigCount.Set(QStringLiteral("spammer"), 2);

    QString seenBefore;
    QString forumSeenAfter;
    ScopedListener pre(g_preSetCurrentUserEvent, [&](const QString& name, int&) { seenBefore = name; });
    // The listener reads the forum name during the event, which shows that the new account's
    // settings are already loaded when it fires. The captured strings are declared before the
    // listeners and so outlive them.
    ScopedListener post(g_postSetCurrentUserEvent,
                        [&](const QString&) { forumSeenAfter = *g_userConfig.m_forumName; });

    ASSERT_TRUE(SetCurrentUser(QStringLiteral("甲"), true));
    EXPECT_EQ(seenBefore, QStringLiteral("甲"));
    EXPECT_EQ(forumSeenAfter, QStringLiteral("模拟吧"));
    EXPECT_EQ(CurrentUserName(), QStringLiteral("甲"));
    EXPECT_EQ(COOKIE_PATH, AccountFile(QStringLiteral("甲"), QStringLiteral("ck.xml")));
    EXPECT_EQ(CurrentPlanName(), QStringLiteral("严格"));
    EXPECT_EQ(*g_plan.m_scanInterval, 7);
    EXPECT_EQ(*g_cookieConfig.m_cookie, QStringLiteral("BDUSS=甲;"));
    // 甲 has no cache.xml, so its cache must come up empty instead of keeping the old account's
    // entries.
    EXPECT_EQ(g_userCache.m_trigCount.Size(), 0u);

    // The old account's cache was written before the new one was loaded.
    EXPECT_TRUE(ReadFile(AccountFile(QStringLiteral("[NULL]"), QStringLiteral("cache.xml"))).contains("spammer"));
}

TEST_F(CurrentUserTest, VetoedSwitchChangesNothingAndSavesNothing)
{
    MakeAccount(QStringLiteral("甲"), QStringLiteral("严格"), QStringLiteral("模拟吧"));
    LoadStartupSettings();
    *g_userConfig.m_forumName = QStringLiteral("旧吧");
    int postEvents = 0;
    // Setting result to 0 refuses the switch. ScopedListener matters here, because a veto left on
    // the global event would also block switches in later tests.
    ScopedListener veto(g_preSetCurrentUserEvent, [](const QString&, int& result) { result = 0; });
    ScopedListener post(g_postSetCurrentUserEvent, [&](const QString&) { ++postEvents; });

    EXPECT_FALSE(SetCurrentUser(QStringLiteral("甲"), true));
    EXPECT_EQ(CurrentUserName(), QStringLiteral("[NULL]"));
    EXPECT_EQ(GetCurrentUserDir(), Data() + QStringLiteral("/User/[NULL]/"));
    // The changed forum name was never saved, so finding it still in memory shows that the
    // settings were not reloaded.
    EXPECT_EQ(*g_userConfig.m_forumName, QStringLiteral("旧吧"));
    EXPECT_EQ(postEvents, 0);
    // Saving the old account would have created this folder, so its absence proves the veto came
    // before any write.
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/User/[NULL]")));
}

TEST_F(CurrentUserTest, NamesThatWouldLeaveTheirFolderAreRefused)
{
    MakeAccount(QStringLiteral("甲"), QStringLiteral("../../escape"), QString());
    LoadStartupSettings();
    // Covers a parent path, the parent itself, an empty name and a nested path. Each must fail and
    // leave [NULL] current.
    for (const QString& name : {QStringLiteral("../甲"), QStringLiteral(".."), QString(), QStringLiteral("a/b")})
        EXPECT_FALSE(SetCurrentUser(name, false)) << name.toStdString();
    EXPECT_EQ(CurrentUserName(), QStringLiteral("[NULL]"));

    // A plan name read from an account's settings is a file name too.
    ASSERT_TRUE(SetCurrentUser(QStringLiteral("甲"), false));
    // The switch itself succeeds; only the plan name ../../escape is refused, and the default plan
    // takes its place.
    EXPECT_EQ(CurrentPlanName(), QStringLiteral("默认"));
}

}  // namespace
