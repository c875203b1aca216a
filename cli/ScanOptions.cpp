/*
 * Turns the text of scan options into numbers and durations, giving nullopt for whatever it
 * refuses so that the caller can word the error. Both public duration readers go through one
 * parser and differ only in whether zero passes.
 */
#include "ScanOptions.h"

std::optional<int> ParsePositive(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

namespace {

std::optional<std::chrono::milliseconds> ParseDuration(const QString& text, bool zeroAllowed)
{
    static const struct {
        QChar unit;
        qint64 seconds;
    } UNITS[] = {{QLatin1Char('s'), 1}, {QLatin1Char('m'), 60}, {QLatin1Char('h'), 3600}, {QLatin1Char('d'), 86400}};
    QString number = text.trimmed();
    qint64 seconds = 1;
    for (const auto& unit : UNITS) {
        if (number.endsWith(unit.unit)) {
            number.chop(1);
            seconds = unit.seconds;
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // For "1.5h" value is 1.5 and seconds 3600, giving 5400000 ms. The bound of 1e9 seconds, which
    // also stops "inf", keeps the conversion to qint64 in range; "nan" fails both comparisons with
    // zero.
    if (!ok || !(value > 0 || (zeroAllowed && value == 0)) || value * double(seconds) > 1e9)
        return std::nullopt;
    const std::chrono::milliseconds duration(qint64(value * double(seconds) * 1000.0));
    // Less than a millisecond would read as none.
    if (duration.count() == 0 && value > 0)
        return std::nullopt;
    return duration;
}

}  // namespace

std::optional<std::chrono::milliseconds> ParseDuration(const QString& text)
{
    return ParseDuration(text, false);
}

std::optional<std::chrono::milliseconds> ParseDurationOrZero(const QString& text)
{
    return ParseDuration(text, true);
}
