/*
 * Turns the escaped JSON attribute of a page fragment into a document, then lifts single members
 * out as text. Read has to succeed before the other functions have a record to query.
 */
#include "TiebaClawerWebRecord.h"

#include "JsonReader.h"

#include <helper/Encoding.h>
#include <helper/StringHelper.h>

namespace TiebaClawerWebRecord {

bool Read(const QString& piece, rapidjson::Document& record)
{
    // The field is cut out before unescaping, so a single quote that unescaping brings out cannot
    // end it early.
    const QString field = GetStringBetween(piece, QStringLiteral("data-field='"), QStringLiteral("'"));
    return JsonReader::ParseObject(HTMLUnescape(field), record);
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
