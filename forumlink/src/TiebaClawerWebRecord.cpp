#include "TiebaClawerWebRecord.h"

#include "JsonReader.h"

#include <helper/Encoding.h>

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
    const bool useSingle = single >= 0 && (dbl < 0 || single < dbl);
    const qsizetype start = (useSingle ? single : dbl) + SINGLE.size();
    const qsizetype end = piece.indexOf(useSingle ? QLatin1Char('\'') : QLatin1Char('"'), start);
    return end < 0 ? QString() : piece.mid(start, end - start);
}

bool Read(const QString& piece, rapidjson::Document& record)
{
    return JsonReader::ParseObject(HTMLUnescape(Field(piece)), record);
}

QString Id(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonReader::Member(object, name);
    return member && member->IsUint64() ? QString::number(member->GetUint64()) : QString();
}

QString Count(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonReader::Member(object, name);
    return QString::number(member && member->IsUint() ? member->GetUint() : 0u);
}

QString String(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonReader::Member(object, name);
    return member && member->IsString() ? JsonReader::Text(object, name) : QString();
}

} // namespace TiebaClawerWebRecord
