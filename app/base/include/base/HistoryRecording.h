#pragma once
// The current account's moderation history, as both programs keep it: in
// the account's folder, within the retention of the global settings.

#include <history/HistoryDatabase.h>
#include <history/HistoryRecorder.h>
#include <history/HistoryTypes.h>

#include <QString>

#include <memory>

// GetCurrentUserDir() + "history.sqlite".
QString CurrentHistoryPath();
// HistoryDays and HistoryMegabytes of the global settings.
HistoryRetention ConfiguredHistoryRetention();

// Starts recording what is done in forum with the current account. Start it
// once the forum is set and the listeners that answer confirmations are in
// place; end it after the scan has stopped and the operations are done.
// A damaged file moved aside, or a history that cannot be kept, is told in
// the log; the scan goes on either way.
std::unique_ptr<CHistoryRecorder> StartHistoryRecorder(const QString& forum);

// The log line about what opening the history found; empty when all is well.
QString HistoryOpenLogLine(const CHistoryDatabase::OpenReport& report);
