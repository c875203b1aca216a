/*
 * Starts the history recorder for a forum from the current account's folder and the limits in the
 * global settings. The result of opening the file is turned into a log line, and an empty line
 * means there is nothing to report.
 */
#include <base/HistoryRecording.h>

#include <base/AppObjects.h>
#include <base/Paths.h>

#include <core/KVNOperate.h>

#include <helper/Encoding.h>

#include <QDir>

QString CurrentHistoryPath()
{
    return GetCurrentUserDir() + HISTORY_FILE;
}

HistoryRetention ConfiguredHistoryRetention()
{
    HistoryRetention retention;
    retention.days = *g_globalConfig.m_historyDays;
    // Widened to 64 bits before the shift, because the largest setting, 1000000 MB, does not fit
    // an int once in bytes. The default of 500 becomes 524288000.
    retention.maxBytes = int64_t(*g_globalConfig.m_historyMegabytes) << 20;
    return retention;
}

std::unique_ptr<CHistoryRecorder> StartHistoryRecorder(const QString& forum)
{
    // The account's folder is made when its files are first saved; the
    // history may be its first file.
    QDir().mkpath(GetCurrentUserDir());
    CHistoryRecorder::Settings settings;
    settings.path = CurrentHistoryPath();
    settings.forum = forum;
    settings.retention = ConfiguredHistoryRetention();
    auto recorder = std::make_unique<CHistoryRecorder>(std::move(settings));
    if (const QString line = HistoryOpenLogLine(recorder->OpenResult()); !line.isEmpty())
        CoreLog(line);
    return recorder;
}

QString HistoryOpenLogLine(const CHistoryDatabase::OpenReport& report)
{
    // An error is told first, since then no history is kept at all.
    if (!report.error.isEmpty())
        return QStringLiteral("<font color=red>不记录历史：") + HTMLEscape(report.error) + QStringLiteral("</font>");
    if (!report.damagedCopy.isEmpty())
        return QStringLiteral("<font color=red>历史记录文件已损坏，已另存为 </font>") + HTMLEscape(report.damagedCopy) +
               QStringLiteral("<font color=red>，已新建历史记录</font>");
    return QString();
}
