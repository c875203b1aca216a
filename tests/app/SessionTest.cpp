// Start-up and shutdown steps that need no window.

#include "BaseTestSupport.h"

#include <base/AppEvents.h>
#include <base/BannedUserReset.h>
#include <base/LogDocument.h>
#include <base/Session.h>

#include <core/CoreGlobals.h>

#include <QFileInfo>

#include <chrono>
#include <thread>

using namespace base_test;

namespace {

using SessionTest = DataFolderTest;

// Polls until done() holds; false after a generous limit.
template <class Done>
bool Eventually(Done done)
{
    // A steady clock keeps the limit at ten seconds even if the system time is changed meanwhile.
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(SessionTest, StartingInsideTheTemporaryFolderWarnsOnce)
{
    // The environment belongs to the whole process, so the old value must be put back for later
    // tests. qgetenv gives an empty array both for an unset and for an empty variable, hence the
    // separate flag.
    const QByteArray previous = qgetenv("TMP");
    const bool hadTmp = qEnvironmentVariableIsSet("TMP");
    const struct {
        const char* tmp;  // null: unset
        bool warns;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"/definitely/not/here", false},
        {"SELF", true},
    };
    for (const auto& c : cases) {
        if (!c.tmp)
            qunsetenv("TMP");
        else
            qputenv("TMP", QByteArray(c.tmp) == "SELF" ? QDir::currentPath().toUtf8() : QByteArray(c.tmp));
        // A new recorder for each case, made before PrepareStartup, so that Texts() holds the
        // messages of this start only.
        MessageRecorder messages;
        PrepareStartup();
        EXPECT_EQ(messages.Texts(), c.warns ? QStringList{QStringLiteral("请先解压再运行，否则无法保存设置")} : QStringList())
            << (c.tmp ? c.tmp : "(unset)");
    }
    if (hadTmp)
        qputenv("TMP", previous);
    else
        qunsetenv("TMP");

    EXPECT_EQ(g_pKvnCoreConfig, &g_plan);
    EXPECT_EQ(g_pUserCache, &g_userCache);
    EXPECT_EQ(g_pTiebaOperate, &g_tiebaOperate);
    EXPECT_EQ(GLOBAL_CONFIG_PATH, Data() + QStringLiteral("/options.xml"));
}

TEST_F(SessionTest, BannedAuthorsAreForgottenAtStartAndAgainEveryPeriod)
{
    g_userCache.m_bannedUser.Insert(QStringLiteral("a"));
    ForgetBannedUsers();
    EXPECT_EQ(g_userCache.m_bannedUser.Size(), 0u);

    // Two rounds are needed: the first shows that the reset fires, the second that it fires again.
    // Eventually only sleeps and runs no event loop, so the clearing must happen without help from
    // this thread.
    CBannedUserReset reset(g_userCache, std::chrono::milliseconds(20));
    for (int round = 0; round < 2; ++round) {
        g_userCache.m_bannedUser.Insert(QStringLiteral("spammer"));
        EXPECT_TRUE(Eventually([] { return g_userCache.m_bannedUser.Size() == 0; })) << "round " << round;
    }
}

TEST_F(SessionTest, DailyResetEndsWithItsOwnerAtOnce)
{
    // Inserted before the object exists, so the final check fails if either the constructor or the
    // destructor clears the record.
    g_userCache.m_bannedUser.Insert(QStringLiteral("spammer"));
    { CBannedUserReset reset(g_userCache); }
    // Destroyed long before the day was over: the record is left alone.
    EXPECT_TRUE(g_userCache.m_bannedUser.Contains(QStringLiteral("spammer")));
}

TEST_F(SessionTest, CloseRequestCanBeRefusedByAListener)
{
    EXPECT_TRUE(RequestClose());
    // Listeners answer through the reference: setting result to 0 turns the request down.
    ScopedListener veto(g_mainDialogCloseEvent, [](int& result) { result = 0; });
    EXPECT_FALSE(RequestClose());
}

TEST_F(SessionTest, LogIsSavedAtTheEndOnlyWhenThePlanAsks)
{
    PrepareStartup();
    CLogDocument log;
    log.Append(QStringLiteral("line"));
    // True also when no saving was asked for, so the result alone does not tell whether a file was
    // written. The folder is checked for that.
    EXPECT_TRUE(SaveLogIfAsked(log));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/Log")));

    *g_plan.m_autoSaveLog = 1;
    EXPECT_TRUE(SaveLogIfAsked(log));
    EXPECT_TRUE(QFileInfo::exists(log.SavePath(Data() + QStringLiteral("/Log"))));
}

TEST_F(SessionTest, RulesAreReleasedBeforePlugInsUnload)
{
    g_plan.m_illegalRules->emplace_back();
    g_plan.m_trustedRules->emplace_back();
    // Only the two rule lists are emptied. The trusted threads are plain strings and must survive
    // the release.
    g_plan.m_trustedThreads->insert(QStringLiteral("1"));
    ReleasePlanRules();
    EXPECT_TRUE(g_plan.m_illegalRules->empty());
    EXPECT_TRUE(g_plan.m_trustedRules->empty());
    EXPECT_EQ(g_plan.m_trustedThreads->size(), 1u);
}

}  // namespace
