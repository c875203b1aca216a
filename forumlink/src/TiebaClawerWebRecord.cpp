/*
 * Cuts the first data-field record out of a piece of page HTML, parses it as JSON, and reads typed
 * members from it as text. Field feeds Read, and the member readers work on the document Read
 * filled; printed times go through a separate pattern. A failure shows only in the result: empty
 * text, false or zero.
 */
#include "TiebaClawerWebRecord.h"

#include "JsonReader.h"

#include <helper/Encoding.h>

#include <QDateTime>
#include <QRegularExpression>

namespace TiebaClawerWebRecord {

QString Field(const QString& piece)
{
    // Newer pages quote the attribute with apostrophes, older ones with
    // double quotes; either way the JSON inside is entity-quoted, so the
    // attribute's own quote never occurs inside it.
    static const QString SINGLE = QStringLiteral("data-field='");
    static const QString DOUBLE = QStringLiteral("data-field=\"");
    const qsizetype single = piece.indexOf(SINGLE);
    const qsizetype dbl = piece.indexOf(DOUBLE);
    if (single < 0 && dbl < 0)
        return {};
    // The attribute that starts first wins, whichever its quote; a missing one has index -1 and
    // must not win by being smaller.
    const bool useSingle = single >= 0 && (dbl < 0 || single < dbl);
    // Both markers are 12 characters long, so one size serves either quote.
    const qsizetype start = (useSingle ? single : dbl) + SINGLE.size();
    const qsizetype end = piece.indexOf(useSingle ? QLatin1Char('\'') : QLatin1Char('"'), start);
    return end < 0 ? QString() : piece.mid(start, end - start);
}

bool Read(const QString& piece, rapidjson::Document& record)
{
    // Unescaping comes after the cut: done first, it would turn each &quot; into a real quote,
    // which would end a double-quoted attribute early.
    return JsonReader::ParseObject(HTMLUnescape(Field(piece)), record);
}

int64_t ServiceTime(const QString& text, bool anchored)
{
    static const QRegularExpression STAMP = [] {
        QRegularExpression stamp(QStringLiteral(R"(\s*(\d{1,4})-\s*(\d{1,2})-\s*(\d{1,2})\s*(\d{1,2}):\s*(\d{1,2}))"));
        stamp.optimize();
        return stamp;
    }();
    // China Standard Time has kept one offset since 1991.
    constexpr int SERVICE_UTC_OFFSET = 8 * 3600;
    const QRegularExpressionMatch match =
        STAMP.match(text, 0, QRegularExpression::NormalMatch,
                    anchored ? QRegularExpression::AnchorAtOffsetMatchOption : QRegularExpression::NoMatchOption);
    if (!match.hasMatch())
        return 0;
    // An impossible date or time, such as 2024-2-30 or 25:00, makes the moment invalid and so
    // gives 0; 2024-6-1 12:00 gives 1717214400, which is 04:00 UTC.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    const QDateTime moment(date, time, Qt::OffsetFromUTC, SERVICE_UTC_OFFSET);
    return moment.isValid() ? moment.toSecsSinceEpoch() : 0;
}

QString Id(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonReader::Member(object, name);
    return member && member->IsUint64() ? QString::number(member->GetUint64()) : QString();
}

QString Count(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonReader::Member(object, name);
    // A number above 4294967295 fails IsUint and gives "0", not a truncated count.
    return QString::number(member && member->IsUint() ? member->GetUint() : 0u);
}

QString String(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonReader::Member(object, name);
    return member && member->IsString() ? JsonReader::Text(object, name) : QString();
}

} // namespace TiebaClawerWebRecord
