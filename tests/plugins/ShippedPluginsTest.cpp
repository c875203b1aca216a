// The two plug-ins as the program loads them from its data folder, against
// the forum simulator: their records, their handlers of the program's
// events, and their unloading while a ban list run is between two bans.

#include <plugin/HostApi.h>
#include <plugin/PluginManager.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/Operation.h>

#include <quorrin/QuorrinConfig.h>

#include "../support/QtPrinters.h"
#include "../support/RecordingLog.h"
#include "../support/SimulatedForumTest.h"
#include "../support/WaitUntil.h"

#include <helper/FileHelper.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>


namespace {

class ShippedPluginsTest : public SimulatorTest {
protected:
    ShippedPluginsTest() : SimulatorTest("插件吧", 30, 5) {}

    void SetUp() override
    {
        SimulatorTest::SetUp();
        if (HasFatalFailure())
            return;
        const forumsim::AccountRecord chief = sim->Account(forumsim::Role::Chief);
        MakeBaseFolderPaths(QDir::currentPath());
        SetCurrentUserPaths(QString::fromStdString(chief.userName));
        ASSERT_TRUE(CreateDir(CURRENT_USER_DIR));
        g_cookieConfig.m_cookie = QString::fromStdString(chief.Cookie());
        g_pTiebaOperate = &g_tiebaOperate;
        g_pKvnCoreConfig = &g_plan;
        g_pUserCache = &g_userCache;
        SetCoreLog(&m_log);
        ASSERT_EQ(g_tiebaOperate.SetTieba(QString::fromUtf8(m_forumName)), CTiebaOperate::FORUM_SET);
        for (const forumsim::UserRecord& user : sim->Users(m_forumName)) {
            if (user.member && user.level > 0 && !user.name.empty() && m_members.size() < 3)
                m_members.push_back(QString::fromStdString(user.name));
        }
        ASSERT_EQ(m_members.size(), 3u);

        ASSERT_TRUE(QDir().mkdir(QStringLiteral("Plugin")));
        for (const char* plugin : {"Quorrin.so", "Defriend.so"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_PLUGIN_DIR "/") + plugin, QStringLiteral("Plugin/") + plugin));
        Manager().LoadPlugins();
    }

    void TearDown() override
    {
        EXPECT_TRUE(Manager().UnloadAll());
        SetCoreLog(nullptr);
        g_pTiebaOperate = nullptr;
        g_pKvnCoreConfig = nullptr;
        g_pUserCache = nullptr;
        SimulatorTest::TearDown();
    }

    static CPluginManager& Manager() { return CPluginManager::GetInstance(); }

    const CPlugin* Record(const QString& name) const
    {
        for (const CPlugin& plugin : Manager().Plugins()) {
            if (plugin.m_pluginName == name)
                return &plugin;
        }
        return nullptr;
    }

    static QWidget* Window(const QString& title)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == title && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    size_t Bans() const
    {
        size_t bans = 0;
        for (const forumsim::JournalEntry& entry : sim->Journal())
            bans += entry.endpoint == "mod.ban";
        return bans;
    }

    RecordingLog m_log;
    std::vector<QString> m_members;
};

TEST_F(ShippedPluginsTest, BothFillInTheirRecordsAtTheMainWindowsInitialisation)
{
    ASSERT_NE(Record("Quorrin"), nullptr);
    ASSERT_NE(Record("Defriend"), nullptr);
    EXPECT_TRUE(Record("Quorrin")->m_description.isEmpty());
    g_mainDialogPostInitEvent();
    EXPECT_EQ(Record("Quorrin")->m_description, "循环封插件");
    EXPECT_EQ(Record("Defriend")->m_description, "批量拉黑插件");

    Record("Quorrin")->m_onConfig();
    Record("Defriend")->m_onConfig();
    EXPECT_NE(Window("循环封"), nullptr);
    EXPECT_NE(Window("批量拉黑"), nullptr);
    // Unloading closes them.
    ASSERT_TRUE(Manager().UnloadAll());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Window("循环封"), nullptr);
    EXPECT_EQ(Window("批量拉黑"), nullptr);
}

TEST_F(ShippedPluginsTest, UnloadingBetweenTwoBansEndsTheRunAndSavesTheListWithTheNameBannedMeanwhile)
{
    CQuorrinConfig list;
    list.m_name = std::vector<QString>{m_members[0], m_members[1]};
    list.m_pid = std::vector<QString>{"", ""};
    list.m_banInterval = 60.0f;
    list.m_autoQuorrin = 1;
    list.m_log = 1;
    ASSERT_TRUE(list.Save(QuorrinConfigPath(GetCurrentUserDir())));
    g_mainDialogPostInitEvent();
    g_postSetTiebaEvent(QString::fromUtf8(m_forumName));
    // The first ban is made and logged; the run waits a minute before the
    // second. (The simulator notes the ban before it answers, so the
    // journal alone would let the unload below overtake the log line.)
    const QStringList firstBan{"<font color=red>封禁 </font>" + m_members[0]};
    ASSERT_TRUE(WaitUntil([&] { return m_log.Lines() == firstBan; }));

    Operation banned(0, 0, 0, "t", std::make_unique<PostInfo>());
    banned.object->authorName = m_members[2];
    g_postBanEvent(banned, 1);

    ASSERT_TRUE(Manager().UnloadAll());
    EXPECT_EQ(Bans(), 1u);
    EXPECT_EQ(m_log.Lines(), firstBan);
    CQuorrinConfig saved;
    ASSERT_TRUE(saved.Load(QuorrinConfigPath(GetCurrentUserDir())));
    EXPECT_EQ(*saved.m_name, (std::vector<QString>{m_members[0], m_members[1], m_members[2]}));
    EXPECT_FALSE(QFile::exists(QuorrinDatePath(GetCurrentUserDir())));

    // No listener of theirs is left behind.
    g_postBanEvent(banned, 1);
    g_postSetTiebaEvent(QString::fromUtf8(m_forumName));
    EXPECT_EQ(Bans(), 1u);
}

}  // namespace
