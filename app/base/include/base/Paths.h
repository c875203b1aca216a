#pragma once
// Where the program keeps its files. The base folder is the working directory
// at start-up (korvane --data-dir and korvane-cli --data-dir change into it
// first); two paths are made absolute from it by PrepareStartup, the others
// stay relative and resolve against the working directory when used.
//
// The paths that follow the current account change only in SetCurrentUser,
// on the thread that owns the settings; other threads read them as they are.

#include <QString>

// The account folder used while no account is logged in: an ordinary entry
// of USERS_DIR as far as paths go.
extern const QString NULL_USER_NAME;     // "[NULL]"
// The plan an account uses until it names another.
extern const QString DEFAULT_PLAN_NAME;  // "默认"

extern QString GLOBAL_CONFIG_PATH;  // base folder + "/options.xml"
extern QString USERS_DIR;           // base folder + "/User/": one folder per account
extern QString CURRENT_USER_DIR;    // USERS_DIR + current user name + "/"
extern QString USER_CONFIG_PATH;    // CURRENT_USER_DIR + "options.xml"
extern QString COOKIE_PATH;         // CURRENT_USER_DIR + "ck.xml"
extern QString USER_CACHE_PATH;     // CURRENT_USER_DIR + "cache.xml"

extern const QString PLAN_DIR;         // "Option/": one "<plan>.xml" per plan
extern const QString PLUGIN_DIR;       // "Plugin/"
extern const QString LOG_DIR;          // "Log": logs saved when the program closes
extern const QString CRASH_DUMP_PATH;  // "exception.dmp"

// The file names inside an account folder.
extern const QString USER_CONFIG_FILE;  // "options.xml"
extern const QString COOKIE_FILE;       // "ck.xml"
extern const QString USER_CACHE_FILE;   // "cache.xml"

// Makes GLOBAL_CONFIG_PATH and USERS_DIR absolute by prefixing baseFolder,
// and the current account's paths with them.
void MakeBaseFolderPaths(const QString& baseFolder);
// Points CURRENT_USER_DIR and the three account paths at userName's folder.
void SetCurrentUserPaths(const QString& userName);
QString GetCurrentUserDir();

// Account and plan names become folder and file names. A name that could
// leave its folder ("..", a separator) or that no file system takes (empty,
// control characters) is refused wherever a name is taken in, settings
// files included.
bool IsSafeFileTitle(const QString& name);
