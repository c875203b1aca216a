#pragma once
// Reading the scan's option values.

#include <QString>

#include <chrono>
#include <optional>

// A positive whole number.
std::optional<int> ParsePositive(const QString& text);
// "90", "90s", "15m", "2h", "1d": a positive duration.
std::optional<std::chrono::milliseconds> ParseDuration(const QString& text);
