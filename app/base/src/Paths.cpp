/*
 * Works out where the program keeps its files and tests names before they become part of a path.
 * MakeBaseFolderPaths has to run before SetCurrentUserPaths, which builds on USERS_DIR.
 */
#include <base/Paths.h>

void MakeBaseFolderPaths(const QString& baseFolder)
{
    QString base = baseFolder;
    // "/data//" becomes "/data"; the size test keeps a lone "/" from being cut to nothing.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    GLOBAL_CONFIG_PATH = base + QStringLiteral("/options.xml");
    USERS_DIR = base + QStringLiteral("/User/");
}

void SetCurrentUserPaths(const QString& userName)
{
    CURRENT_USER_DIR = USERS_DIR + userName + QLatin1Char('/');
    USER_CONFIG_PATH = CURRENT_USER_DIR + USER_CONFIG_FILE;
    COOKIE_PATH = CURRENT_USER_DIR + COOKIE_FILE;
    USER_CACHE_PATH = CURRENT_USER_DIR + USER_CACHE_FILE;
}

QString GetCurrentUserDir()
{
    return CURRENT_USER_DIR;
}

bool IsSafeFileTitle(const QString& name)
{
    // "." and ".." would name a folder instead of a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
        // The backslash too: data folders move between systems.
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return false;
    }
    return true;
}
