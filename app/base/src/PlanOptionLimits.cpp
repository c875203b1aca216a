#include <base/PlanOptionLimits.h>

#include <core/KVNScan.h>

#include <QRegularExpression>

#include <cstdio>

int BanDurationIndex(int days)
{
    for (size_t i = 0; i + 1 < BAN_DURATIONS.size(); ++i) {
        if (BAN_DURATIONS[i] == days)
            return int(i);
    }
    return int(BAN_DURATIONS.size()) - 1;
}

int BanDurationAt(int index)
{
    if (index < 0 || index >= int(BAN_DURATIONS.size()))
        return BAN_DURATIONS.back();
    return BAN_DURATIONS[size_t(index)];
}

int ReadBoxInteger(const QString& text)
{
    // The page box of the main window reads its number the same way.
    return CKVNScan::ReadPageNumber(text);
}

float ReadBoxDecimal(const QString& text)
{
    // QString reads numbers in the "C" locale: a decimal point whatever the
    // desktop's language (strtof would follow the process locale).
    static const QRegularExpression LEADING(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = LEADING.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toFloat() : 0.0f;
}

QString FormatBoxDecimal(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return QString::fromLatin1(text);
}
