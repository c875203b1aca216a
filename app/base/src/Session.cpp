/*
 * Takes the program's global settings, plan and running work through a session, in free functions
 * that keep no state of their own. PrepareStartup sets up the paths and the core's pointers;
 * LoadStartupSettings then reads the global file and switches to the account it names, after which
 * KeepDamagedSettingsFiles can tell what could not be read. For the end there are functions that
 * ask whether to close, wait for scans and operations to stop, and save the log and settings.
 */
#include <base/Session.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/LogDocument.h>
#include <base/Paths.h>
#include <base/PlanFiles.h>

#include <core/CoreGlobals.h>
#include <core/KVNOperate.h>
#include <core/KVNScan.h>

#include <helper/Encoding.h>
#include <helper/PlatformHooks.h>
#include <helper/ThreadHelper.h>

#include <update/Update.h>

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <utility>

// All paths are built from the current directory, so that must already be the data folder when
// this is called.
void PrepareStartup()
{
    const QString base = QDir::currentPath();
    MakeBaseFolderPaths(base);
    SetCurrentUserPaths(CurrentUserName());

    // Run from inside an archive viewer's unpacked copy, nothing would be kept.
    const QString temporary = qEnvironmentVariable("TMP");
    if (!temporary.isEmpty() && base.contains(temporary))
        ShowMessage(QStringLiteral("请先解压再运行，否则无法保存设置"), QStringLiteral("Korvane"), MessageIcon::Information);

    g_pKvnCoreConfig = &g_plan;
    g_pUserCache = &g_userCache;
    g_pTiebaOperate = &g_tiebaOperate;
}

void LoadStartupSettings()
{
    g_globalConfig.Load(GLOBAL_CONFIG_PATH);
    // Comes after the load, because the user name is read from the file just loaded.
    SetCurrentUser(*g_globalConfig.m_userName, false);
}

std::vector<DamagedSettingsFile> KeepDamagedSettingsFiles()
{
    const std::pair<DamagedSettingsFile::Kind, const CConfigBase*> configs[] = {
        {DamagedSettingsFile::GLOBAL, &g_globalConfig}, {DamagedSettingsFile::ACCOUNT, &g_userConfig},
        {DamagedSettingsFile::COOKIE, &g_cookieConfig}, {DamagedSettingsFile::CACHE, &g_userCache},
        {DamagedSettingsFile::PLAN, &g_plan},
    };
    std::vector<DamagedSettingsFile> damaged;
    for (const auto& [kind, config] : configs) {
        const QString file = config->UnreadFile();
        if (file.isEmpty())
            continue;
        // The copy has to be made before UnreadFileCopy is asked for its path below. An empty path
        // is reported as a copy that could not be made.
        config->KeepUnreadFile(file);
        damaged.push_back({kind, file, config->UnreadFileCopy()});
    }
    return damaged;
}

QString DamagedSettingsLogLine(const DamagedSettingsFile& damaged)
{
    QString line = QStringLiteral("<font color=red>设置文件已损坏，无法读取，已改用默认设置：</font>") +
                   HTMLEscape(damaged.file);
    switch (damaged.kind) {
    case DamagedSettingsFile::GLOBAL:
        line += QStringLiteral("<font color=red>（因此没有使用中的账号）</font>");
        break;
    case DamagedSettingsFile::COOKIE:
        line += QStringLiteral("<font color=red>（因此该账号没有登录，请在设置-账号管理重新登录）</font>");
        break;
    default:
        break;
    }
    return line + (damaged.copy.isEmpty() ? QStringLiteral("<font color=red>；无法另存其内容，文件保持原样</font>")
                                          : QStringLiteral("<font color=red>；原内容已另存为：</font>") +
                                                HTMLEscape(damaged.copy));
}

// True once per data folder. The cleared flag is saved at once rather than at exit, so a session
// that ends badly does not make the next start a first run again.
bool TakeFirstRun()
{
    if (*g_globalConfig.m_firstRun != 1)
        return false;
    *g_globalConfig.m_firstRun = 0;
    g_globalConfig.Save(GLOBAL_CONFIG_PATH);
    return true;
}

void ForgetBannedUsers()
{
    g_userCache.m_bannedUser.Clear();
}

void AutoUpdateCheck(const std::function<void(const QString&)>& setStatus)
{
    if (!CoInitializeHelper())
        return;
    switch (CheckUpdate()) {
    case UPDATE_NO_UPDATE:
    case UPDATE_HAS_UPDATE:
        setStatus(QStringLiteral("待机中"));
        break;
    case UPDATE_FAILED_TO_GET_FILE_INFO:
        setStatus(QStringLiteral("检查更新失败：获取文件信息失败，在设置里手动检查更新"));
        break;
    }
    CoUninitializeHelper();
}

bool RequestClose()
{
    // Closing goes ahead unless a handler of the event sets this to 0.
    int result = 1;
    g_mainDialogCloseEvent(result);
    return result != 0;
}

void StopScanAndWait()
{
    CKVNScan& scan = CKVNScan::GetInstance();
    scan.StopScan();
    while (scan.IsScanning())
        Delay(100);
}

void StopOperationsAndWait()
{
    CKVNOperate& operate = CKVNOperate::GetInstance();
    operate.StopOperations();
    // The operation thread may be handing a log line to this thread.
    while (!operate.WaitUntilIdle(std::chrono::milliseconds(0)))
        Delay(100);
}

// False only when a save was asked for and failed; with the option off there is nothing to fail.
bool SaveLogIfAsked(const CLogDocument& log)
{
    return *g_plan.m_autoSaveLog != 1 || log.Save(LOG_DIR);
}

QString CurrentPlanName()
{
    return *g_userConfig.m_plan;
}

// Each save runs before the results are combined, so one that fails does not keep the others from
// being tried. The event is raised whatever came of them.
bool SaveOnDestroy(const QString& planName)
{
    const bool account = SaveCurrentUser();
    const bool global = g_globalConfig.Save(GLOBAL_CONFIG_PATH);
    // Without a plan folder there is nothing to save and that counts as success, while an unsafe
    // plan name counts as a failure and writes no file.
    const bool plan =
        !QFileInfo(PLAN_DIR).isDir() || (IsSafeFileTitle(planName) && g_plan.Save(PlanPath(planName)));
    g_mainDialogDestroyEvent();
    return account && global && plan;
}

void ReleasePlanRules()
{
    // The rule lists are emptied under the lock that MakeDemoPlan also holds while filling them.
    std::lock_guard<std::mutex> lock(g_plan.m_optionsLock);
    g_plan.m_illegalRules->clear();
    g_plan.m_trustedRules->clear();
}
