#pragma once
// Numbers that forum objects carry as decimal text.

#include <QString>

#include <optional>

// Empty or unreadable text is no number: a condition on it must not match,
// rather than judge the item as if it said 0.
inline std::optional<int> ItemNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
