/*
 * Resolves which forum the history windows are about, and opens a history file so that the
 * returned pointer and the problem text together tell a missing file, a failed opening and a
 * replaced damaged file apart.
 */
#include <stats/HistoryLocation.h>

#include <base/AppObjects.h>

#include <core/CoreGlobals.h>

#include <forumlink/TiebaOperate.h>

#include <history/HistoryDatabase.h>

#include <QFileInfo>

QString ModeratedForumName()
{
    if (g_pTiebaOperate != nullptr && !g_pTiebaOperate->GetForumName().isEmpty())
        return g_pTiebaOperate->GetForumName();
    return *g_userConfig.m_forumName;
}

std::unique_ptr<CHistoryDatabase> OpenHistoryToRead(const QString& path, const QString& forumName, QString& problem)
{
    // Cleared first, so that a text the caller left in it is not taken for a problem of this
    // opening.
    problem.clear();
    if (!QFileInfo::exists(path))
        return nullptr;
    CHistoryDatabase::OpenReport report;
    std::unique_ptr<CHistoryDatabase> database = CHistoryDatabase::Open(path, forumName, &report);
    if (!database)
        problem = report.error;
    else if (!report.damagedCopy.isEmpty())
        problem = QStringLiteral("历史记录文件已损坏，已移到 %1，从头记录").arg(report.damagedCopy);
    return database;
}
