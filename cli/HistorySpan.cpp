/*
 * Turns the text of a time bound into seconds since the epoch. It tries a bare date first, then
 * four date-and-time layouts read as local time, and last a duration counted back from the now the
 * caller passes in; the first form that fits decides.
 */
#include "HistorySpan.h"

#include "ScanOptions.h"

#include <QDate>
#include <QDateTime>

std::optional<int64_t> ParseHistoryTime(const QString& text, bool endOfDay, int64_t now)
{
    const QString trimmed = text.trimmed();
    const QDate day = QDate::fromString(trimmed, Qt::ISODate);
    // Qt's ISO parser also takes a date with a time behind it, so the length must be checked, or
    // the time would be dropped. With endOfDay, 2026-12-01 gives the midnight that begins
    // 2026-12-02; adding a calendar day instead of 86400 seconds stays right when the clocks
    // change.
    if (day.isValid() && trimmed.size() == 10)
        return (endOfDay ? day.addDays(1) : day).startOfDay().toSecsSinceEpoch();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                  QStringLiteral("yyyy-MM-ddTHH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime time = QDateTime::fromString(trimmed, format);
        if (time.isValid())
            return time.toSecsSinceEpoch();
    }
    // A bare number is no time: a year alone must not read as seconds ago.
    if (trimmed.isEmpty() || !trimmed.back().isLetter())
        return std::nullopt;
    // With now at 10000, "30m" gives 10000 - 1800 = 8200.
    if (const auto ago = ParseDuration(trimmed))
        return now - std::chrono::duration_cast<std::chrono::seconds>(*ago).count();
    return std::nullopt;
}
