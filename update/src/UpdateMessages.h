/*
 * Builds the Chinese texts an update shows to the user. The functions only return strings; showing
 * them is left to the caller. A failed replacement joins two of them: the move error, a line
 * break, then the result of the rollback.
 */
#pragma once
// The updater's message texts.

#include <QString>

namespace UpdateMessages {

inline QString Question(const QString& version, const QString& updateLog)
{
    // Joined with + and not through placeholders, so a "%1" inside the log stays as written.
    return QStringLiteral("最新版本") + version + QStringLiteral("\r\n\r\n") + updateLog
           + QStringLiteral("\r\n\r\n是否更新？");
}

// An installed program's files belong to its package manager.
inline QString DownloadPageQuestion(const QString& version, const QString& updateLog)
{
    return QStringLiteral("最新版本") + version + QStringLiteral("\r\n\r\n") + updateLog
           + QStringLiteral("\r\n\r\n本程序由软件包安装，请用软件包更新。是否打开下载页面？");
}

// head + "\"" + path + "\"失败！", the form of every file error.
inline QString FileError(const QString& head, const QString& path)
{
    return head + QLatin1Char('"') + path + QStringLiteral("\"失败！");
}

// For "a/b" this gives 下载文件"a/b"失败！
inline QString DownloadError(const QString& path) { return FileError(QStringLiteral("下载文件"), path); }
inline QString OpenError(const QString& path) { return FileError(QStringLiteral("打开文件"), path); }
inline QString MoveError(const QString& path) { return FileError(QStringLiteral("移动文件"), path); }

inline QString OutsideProgramFolder(const QString& path)
{
    return QStringLiteral("更新文件\"") + path + QStringLiteral("\"不在程序目录内，已取消更新！");
}

inline QString RolledBack() { return QStringLiteral("已撤销本次更新，程序文件保持原样。"); }

// The path is the file that could not be moved back. backedUp picks the advice: Restore.sh can
// only be offered when the backup was completed, otherwise a full download is the way out.
inline QString RollbackFailed(const QString& path, bool backedUp)
{
    return FileError(QStringLiteral("撤销更新时移动文件"), path)
           + (backedUp ? QStringLiteral("请运行备份目录中的Restore.sh还原旧版本。")
                       : QStringLiteral("程序文件新旧混杂，请重新下载完整程序包。"));
}

// The update goes on after this message, so it asks for a backup by hand.
inline QString BackupFailed() { return QStringLiteral("创建备份失败，请手动备份！"); }
inline QString Updated() { return QStringLiteral("更新完毕，重启本程序后生效"); }
inline QString ThreadFailed() { return QStringLiteral("无法启动更新线程！"); }

}  // namespace UpdateMessages
