#pragma once
// How the history commands show their answers: lines for the terminal, or
// one JSON document (--json) for scripts.

#include <history/HistoryReplay.h>
#include <history/HistoryTypes.h>

#include <QString>
#include <QStringList>

#include <vector>

// Each entry: its time, rule, what was done and the item, then the matched
// text in its place and the item's link.
QStringList HistoryListText(const std::vector<HistoryEntry>& entries, bool colours);
// One JSON object a line, one line per entry.
QStringList HistoryListJson(const std::vector<HistoryEntry>& entries);

QStringList HistoryStatsText(const HistoryStats& stats);
QString HistoryStatsJson(const HistoryStats& stats);

QStringList HistoryReplayText(const HistoryReplayResult& result, const QString& planName, bool colours);
QString HistoryReplayJson(const HistoryReplayResult& result, const QString& planName);
