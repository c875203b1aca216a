#pragma once
// The program's start-up and shutdown steps that need no window, in the
// order both programs run them. The desktop program puts its windows,
// listeners and plug-ins between them; korvane-cli runs them as they stand.
//
//   start:   PrepareStartup, LoadStartupSettings, [AutoUpdateCheck on a
//            thread], [TakeFirstRun], ForgetBannedUsers, a CBannedUserReset
//   closing: RequestClose, StopScanAndWait, StopOperationsAndWait, SaveLogIfAsked
//   end:     SaveOnDestroy, then ReleasePlanRules before plug-ins unload

#include <QString>

#include <functional>
#include <vector>

class CLogDocument;

// Makes the base folder (the working directory) the prefix of the global
// settings and account paths, warns ("请先解压再运行，否则无法保存设置") when
// that folder lies inside the one TMP names, and points the core's
// g_pKvnCoreConfig, g_pUserCache and g_pTiebaOperate at the program's plan,
// cache and forum context. g_pLog is the caller's to set.
void PrepareStartup();

// Loads the global settings and makes their UserName the current account.
void LoadStartupSettings();

// A settings file that held text its Load could not read, so its defaults
// are in use: a damaged global file means no account is in use, a damaged
// cookie file an account without login.
struct DamagedSettingsFile {
    enum Kind { GLOBAL, ACCOUNT, COOKIE, CACHE, PLAN };
    Kind kind;
    QString file;
    // Where its content is kept; empty when no copy could be made (the
    // file then stays as it is: no save replaces it).
    QString copy;
};
// The damaged files among the global settings and the current account's
// settings, cookie, cache and plan, each copied aside now (as its next save
// would do), so that the user can be told where the copy is.
std::vector<DamagedSettingsFile> KeepDamagedSettingsFiles();
// The log line of the desktop program's start for one of them.
QString DamagedSettingsLogLine(const DamagedSettingsFile& damaged);
// On the first start: clears FirstRun, saves the global settings at once and
// returns true (the desktop program then shows its about page).
bool TakeFirstRun();
// Every start begins with no remembered bans.
void ForgetBannedUsers();
// The start-up update check (run it on a thread of its own): CheckUpdate,
// then setStatus with "待机中" when it ran, or the failure text when the
// update information was not readable.
void AutoUpdateCheck(const std::function<void(const QString&)>& setStatus);

// Fires g_mainDialogCloseEvent; false when a listener keeps the program open.
bool RequestClose();
// Stops the scan engine and waits for its end, 100 ms at a time (Delay, which
// keeps the window's events flowing).
void StopScanAndWait();
// Drops the operations still queued, unperformed (the next start judges
// their items again), cuts the one in flight short and waits for the
// operation thread to be idle.
void StopOperationsAndWait();
// Saves the log into LOG_DIR when the plan's AutoSaveLog asks for it; true
// when nothing needed saving or the save worked.
bool SaveLogIfAsked(const CLogDocument& log);

// The last saves: the account's files, the global settings, and the plan
// under planName where PLAN_DIR exists (the plan folder is never made here);
// then fires g_mainDialogDestroyEvent. True when every file was written.
bool SaveOnDestroy(const QString& planName);
// The plan the current account uses (its Plan setting).
QString CurrentPlanName();

// Empties the plan's illegal and trusted rules: their conditions may hold
// code of plug-ins, which must be gone before the plug-ins are unloaded.
void ReleasePlanRules();
