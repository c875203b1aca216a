#pragma once
// Reading the scan's option values.

#include <QString>

#include <chrono>
#include <optional>

// A positive whole number.
std::optional<int> ParsePositive(const QString& text);
// "90", "90s", "15m", "2h", "1d", "0.5s": a positive duration.
std::optional<std::chrono::milliseconds> ParseDuration(const QString& text);
// The same, or "0" (in any unit) for none.
std::optional<std::chrono::milliseconds> ParseDurationOrZero(const QString& text);
