#pragma once
// The time span the history commands take: --since and --until.

#include <QString>

#include <cstdint>
#include <optional>

struct HistorySpan {
    std::optional<int64_t> since;
    std::optional<int64_t> until;
};

// "2026-12-01" (the day's start for --since, its end for --until, local
// time), "2026-12-01 08:30" or "2026-12-01T08:30:15", or a duration back
// from now ("7d", "12h", "30m"). nullopt for anything else.
std::optional<int64_t> ParseHistoryTime(const QString& text, bool endOfDay, int64_t now);
