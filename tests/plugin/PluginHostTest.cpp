// The plug-in host against real plug-in libraries: loading from the data
// folder's Plugin/, the records plug-ins fill in, the plug-in window and
// unloading, which must leave no listener of a plug-in behind.

#include <plugin/HostApi.h>
#include <plugin/PluginDlg.h>
#include <plugin/PluginManager.h>

#include <base/AppEvents.h>
#include <base/Paths.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/KVNScan.h>
#include <core/UserCache.h>

#include "../support/QtPrinters.h"
#include "../support/RecordingLog.h"
#include "../support/ScopedWorkingFolder.h"
#include "../support/SimulatedForumTest.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Drives the real plug-in manager with small probe libraries that write a line to the log whenever
// the host calls them. A test copies probes into Plugin/ below a temporary working folder, loads
// them, fires the application's global events and compares the log with the lines expected. The
// manager is a single instance shared by all tests, so each has to leave it empty. Loading creates
// the plug-in records, and the post-init event afterwards lets the plug-ins fill them in, which is
// why some tests stop between these steps. The last test repeats the unloading while a scan is
// running.
class PluginHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log has to be in place before any library is loaded, since the probes write to it
        // from their start-up code.
        SetCoreLog(&m_log);
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("Plugin")));
    }
    void TearDown() override
    {
        // Unloading comes before the log is taken away, because the probes still write a line as
        // they go. It also keeps plug-ins from staying in the shared manager for the next test.
        EXPECT_TRUE(Manager().UnloadAll());
        SetCoreLog(nullptr);
    }

    static CPluginManager& Manager() { return CPluginManager::GetInstance(); }

    static void InstallProbe(const QString& fileName)
    {
        // The copy fails if the target already exists, so a probe can be installed once per test.
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PROBE_DIR "/") + fileName, QStringLiteral("Plugin/") + fileName));
    }
    static void WriteFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Both probes, loaded and through the main window's initialisation.
    void LoadBothProbes()
    {
        // Installed in reverse order of their names, so that alpha coming first must be the
        // manager's doing and not an effect of the order of creation.
        InstallProbe(QStringLiteral("zeta.probe.so"));
        InstallProbe(QStringLiteral("alpha.so"));
        Manager().LoadPlugins();
        g_mainDialogPostInitEvent();
    }

    // Gives the names in the manager's own order, so a comparison with it checks the load order
    // too.
    QStringList Names() const
    {
        QStringList names;
        for (const CPlugin& plugin : Manager().Plugins())
            names << plugin.m_pluginName;
        return names;
    }

    // Being a member, the folder is entered before SetUp runs, so the relative "Plugin" paths of
    // the tests land in it.
    ScopedWorkingFolder m_folder;
    RecordingLog m_log;
};

TEST_F(PluginHostTest, LoadsEveryLibraryOfThePluginFolderInNameOrderAndSaysWhyOneDidNotLoad)
{
    InstallProbe(QStringLiteral("zeta.probe.so"));
    InstallProbe(QStringLiteral("alpha.so"));
    // Long enough to be read as a header but without the ELF mark, so the loader's complaint is
    // "invalid ELF header"; a very short file would be refused for its length instead.
    WriteFile(QStringLiteral("Plugin/broken.so"), QByteArray(200, 'x'));
    WriteFile(QStringLiteral("Plugin/readme.txt"), "not a plug-in");

    testing::internal::CaptureStderr();
    Manager().LoadPlugins();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Names(), (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta.probe")}));
    // The record holds an absolute path, although the plug-in folder is given relative to the
    // working folder.
    EXPECT_EQ(Manager().Plugins()[1].m_path, QDir::current().absoluteFilePath(QStringLiteral("Plugin/zeta.probe.so")));
    EXPECT_NE(errors.find("broken.so"), std::string::npos) << errors;
    EXPECT_NE(errors.find("invalid ELF header"), std::string::npos) << errors;
    // A file without the library suffix is passed over in silence, not tried and reported.
    EXPECT_EQ(errors.find("readme.txt"), std::string::npos) << errors;
    // A plug-in's start-up code runs before its record exists.
    EXPECT_EQ(m_log.Lines(), (QStringList{QStringLiteral("alpha: loading, no record"),
                                          QStringLiteral("zeta.probe: loading, no record")}));
}

// The data folder's Plugin/ comes before the installation's folder: a
// user's copy of a shipped plug-in is the one loaded, and the shipped one
// not at all (its start-up code would subscribe a second time).
TEST_F(PluginHostTest, AUsersCopyInTheDataFolderTakesThePlaceOfTheInstalledPluginOfThatName)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("installed")));
    for (const char* file : {"alpha.so", "zeta.probe.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(PROBE_DIR "/") + QString::fromLatin1(file),
                                QStringLiteral("installed/") + QString::fromLatin1(file)));
    InstallProbe(QStringLiteral("alpha.so"));
    // A copy that does not load takes the place of nothing.
    WriteFile(QStringLiteral("Plugin/zeta.probe.so"), QByteArray(200, 'x'));

    testing::internal::CaptureStderr();
    // Folders are searched in the order given and the first library that loads under a name wins.
    // Here alpha comes from Plugin/, and zeta.probe from the installed folder, because its copy in
    // Plugin/ is refused.
    Manager().LoadPlugins({PLUGIN_DIR, QDir::current().absoluteFilePath(QStringLiteral("installed"))});
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Names(), (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta.probe")}));
    EXPECT_EQ(Manager().Plugins()[0].m_path, QDir::current().absoluteFilePath(QStringLiteral("Plugin/alpha.so")));
    EXPECT_EQ(Manager().Plugins()[1].m_path, QDir::current().absoluteFilePath(QStringLiteral("installed/zeta.probe.so")));
    EXPECT_NE(errors.find("Plugin/zeta.probe.so"), std::string::npos) << errors;
    // One loading line per name shows that the start-up code of the shipped alpha never ran, which
    // the list of records alone would not prove.
    EXPECT_EQ(m_log.Lines(), (QStringList{QStringLiteral("alpha: loading, no record"),
                                          QStringLiteral("zeta.probe: loading, no record")}));
}

TEST_F(PluginHostTest, PluginsFindTheirRecordsAtPostInitAndCannotRegisterAnEditorForAnUnknownCondition)
{
    LoadBothProbes();

    EXPECT_EQ(m_log.LinesWith(QStringLiteral("post-init")),
              (QStringList{QStringLiteral("alpha: post-init, record found; editor for an unknown condition refused"),
                           QStringLiteral("zeta.probe: post-init, record found; editor for an unknown condition refused")}));
    // The description and the settings callback are filled in during post-init; a plug-in that has
    // just been loaded has neither.
    EXPECT_EQ(Manager().Plugins()[0].m_description, QStringLiteral("alpha的说明"));
    EXPECT_TRUE(Manager().Plugins()[1].m_onConfig);
    EXPECT_EQ(GetPlugin(nullptr), nullptr);
}

TEST_F(PluginHostTest, UnloadingLeavesNoListenerOfAPluginThatNeverRemovedItsOwn)
{
    LoadBothProbes();
    int result = 1;
    g_scanOnceStartEvent(result);
    g_openLinkInLogEvent(QStringLiteral("dp:1,2"), result);
    // Both probes must answer before the unload, or their silence afterwards would prove nothing.
    ASSERT_EQ(m_log.LinesWith(QStringLiteral("scan pass starts")).size(), 2);
    ASSERT_EQ(m_log.LinesWith(QStringLiteral("link dp:1,2")).size(), 2);

    m_log.Clear();
    EXPECT_TRUE(Manager().UnloadAll());
    EXPECT_TRUE(Manager().Plugins().empty());
    // The last loaded goes first; each library really went (its destructor ran).
    EXPECT_EQ(m_log.Lines(),
              (QStringList{QStringLiteral("zeta.probe: unloaded"), QStringLiteral("alpha: unloaded")}));

    // A listener left behind would call into a library that is gone.
    m_log.Clear();
    // The same events are fired again, plus post-init, now with no plug-in loaded.
    g_scanOnceStartEvent(result);
    g_openLinkInLogEvent(QStringLiteral("dp:1,2"), result);
    g_mainDialogPostInitEvent();
    EXPECT_TRUE(m_log.Lines().isEmpty()) << m_log.Lines().join(QStringLiteral("\n")).toStdString();
}

TEST_F(PluginHostTest, ThePluginWindowListsThePluginsShowsTheSelectedDescriptionAndOpensItsSettings)
{
    LoadBothProbes();
    m_log.Clear();
    // The window is handed the address of the very pointer that holds it, and clears that pointer
    // when it is destroyed, as the end of the test checks. The test therefore does not delete it.
    CPluginDlg* window = new CPluginDlg(&window);
    window->show();

    ASSERT_EQ(window->m_list->count(), 2);
    EXPECT_EQ(window->m_list->item(0)->text(), QStringLiteral("alpha"));
    EXPECT_EQ(window->m_list->item(1)->text(), QStringLiteral("zeta.probe"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("插件"));

    // Without a selection "设置" does nothing.
    QTest::mouseClick(window->m_configButton, Qt::LeftButton);
    EXPECT_TRUE(m_log.Lines().isEmpty());

    // Selecting a row is what fills the description and gives the settings button a plug-in to act
    // on; row 1 is zeta.probe.
    window->m_list->setCurrentRow(1);
    EXPECT_EQ(window->m_description->toPlainText(), QStringLiteral("zeta.probe的说明"));
    EXPECT_TRUE(window->m_description->isReadOnly());
    QTest::mouseClick(window->m_configButton, Qt::LeftButton);
    EXPECT_EQ(m_log.Lines(), QStringList{QStringLiteral("zeta.probe: settings opened")});

    window->DestroyWindow();
    EXPECT_EQ(window, nullptr);
}

TEST_F(PluginHostTest, APluginWithoutDescriptionOrSettingsListsByNameAndItsSettingsDoNothing)
{
    // Loaded, but the main window's initialisation has not come yet.
    InstallProbe(QStringLiteral("alpha.so"));
    // Without the post-init event the record has a name but no description and no settings
    // callback, and the window has to cope with both being empty.
    Manager().LoadPlugins();
    m_log.Clear();
    // No pointer is passed for the window to clear, so the test owns it and deletes it itself.
    std::unique_ptr<CPluginDlg> window(new CPluginDlg(nullptr));
    window->m_list->setCurrentRow(0);
    EXPECT_EQ(window->m_list->currentItem()->text(), QStringLiteral("alpha"));
    EXPECT_TRUE(window->m_description->toPlainText().isEmpty());
    QTest::mouseClick(window->m_configButton, Qt::LeftButton);
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

// A scan fires events into plug-ins from its own threads, on listener lists
// it took before the unload removed theirs: it is stopped first.
class PluginUnloadDuringScanTest : public SimulatedForumTest {
protected:
    PluginUnloadDuringScanTest() : SimulatedForumTest("插件吧", 10, 5) {}

    void SetUp() override
    {
        SimulatedForumTest::SetUp();
        *plan.m_scanInterval = 0;
        g_pUserCache = &m_cache;
        SetCoreLog(&m_log);
    }
    // Stopping is just a request, hence the wait until no scan is running. The log and the user
    // cache are members that the scan's threads may still use, so they are detached after that,
    // and the simulated forum goes last.
    void TearDown() override
    {
        CKVNScan::GetInstance().StopScan();
        while (CKVNScan::GetInstance().IsScanning())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetCoreLog(nullptr);
        g_pUserCache = nullptr;
        SimulatedForumTest::TearDown();
    }

    CUserCache m_cache;
    RecordingLog m_log;
};

TEST_F(PluginUnloadDuringScanTest, UnloadingStopsARunningScanBeforeThePluginGoes)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("Plugin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PROBE_DIR "/alpha.so"), QStringLiteral("Plugin/alpha.so")));
    CPluginManager& host = CPluginManager::GetInstance();
    host.LoadPlugins();
    CKVNScan::GetInstance().StartScan(QStringLiteral("1"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The unload has to hit a scan that is already firing events into the plug-in, so the test
    // waits for the probe's first line, for 30 seconds at most.
    while (m_log.LinesWith(QStringLiteral("alpha: scan pass starts")).isEmpty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(m_log.LinesWith(QStringLiteral("alpha: scan pass starts")).isEmpty());

    EXPECT_TRUE(host.UnloadAll());
    // The test never calls StopScan itself, so a scan that has ended here was ended by UnloadAll.
    EXPECT_FALSE(CKVNScan::GetInstance().IsScanning());
    // With the unload line as the last one, no event of the scan reached the plug-in after it was
    // gone.
    EXPECT_EQ(m_log.Lines().last(), QStringLiteral("alpha: unloaded"));
}

} // namespace
