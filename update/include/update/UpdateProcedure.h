#pragma once
// Replacing the program's changed files with those of a published release.
//
// Every changed file is downloaded into "Update/" first (a matching file
// already there is reused), checked against its MD5, and only then is the
// program touched: each file about to be replaced is copied into "Backup/",
// beside a restore script "Restore.sh", and the old file is moved aside as
// "Update/<path>.bak" before the new one is moved into its place. Moving,
// not overwriting, lets the running program keep the files it holds open.
// When a move fails, every file replaced so far is moved back, so that the
// program folder holds either the old release or the new one.

#include <update/UpdateInfo.h>

#include <QString>

enum class UpdateOutcome {
    // Every changed file replaced (also when nothing had changed).
    Updated,
    // An entry names a path outside the program folder: nothing was touched.
    Refused,
    // A file could not be downloaded, did not match its MD5 or could not be
    // stored in the update folder: no program file was touched.
    DownloadFailed,
    // A move failed and every file replaced in this run was moved back.
    RolledBack,
    // A move failed and moving back failed too: old and new files are mixed
    // (the restore script in the backup folder brings the old ones back).
    Incomplete,
};

// Runs the whole update on the calling thread and shows its messages through
// the notifier hook. The program's files are replaced in programFolder, the
// plug-ins (listed under "Plugin/") in dataFolder, each root with its own
// "Update/" and "Backup/"; either may be relative to the working folder.
UpdateOutcome RunUpdate(const CUpdateInfo& info, const QString& programFolder, const QString& dataFolder);
// A folder that holds the program and its data together.
UpdateOutcome RunUpdate(const CUpdateInfo& info, const QString& folder);
