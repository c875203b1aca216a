/*
 * Reads members of parsed JSON without failing on absent or unexpected ones. Member is the base:
 * it checks that the value is an object before searching, and the other lookups build on it,
 * adding a kind check or a fallback. Int64 goes through Text, so a number and the same number in
 * quotes give the same result.
 */
#include "JsonReader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace JsonReader {

bool ParseObject(const QString& text, rapidjson::Document& document)
{
    const QByteArray utf8 = text.toUtf8();
    document.Parse(utf8.constData(), static_cast<size_t>(utf8.size()));
    return !document.HasParseError() && document.IsObject();
}

const rapidjson::Value* Member(const rapidjson::Value& value, const char* name)
{
    if (!value.IsObject())
        return nullptr;
    const auto it = value.FindMember(name);
    return it == value.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value& Get(const rapidjson::Value& value, const char* name)
{
    // One shared null value that lives until the program ends, so the returned reference stays
    // valid when nothing was found.
    static const rapidjson::Value none;
    const rapidjson::Value* member = Member(value, name);
    return member ? *member : none;
}

const rapidjson::Value* ObjectMember(const rapidjson::Value& value, const char* name)
{
    const rapidjson::Value* member = Member(value, name);
    return member && member->IsObject() ? member : nullptr;
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& value, const char* name)
{
    const rapidjson::Value* member = Member(value, name);
    return member && member->IsArray() ? member : nullptr;
}

QString Text(const rapidjson::Value& value, const char* name)
{
    const rapidjson::Value* member = Member(value, name);
    if (!member)
        return {};
    if (member->IsString())
        return QString::fromUtf8(member->GetString(), static_cast<qsizetype>(member->GetStringLength()));
    // Unsigned is tried first to keep ids above the signed range; negative numbers reach the next
    // test. Fractions and booleans match neither and give empty text.
    if (member->IsUint64())
        return QString::number(member->GetUint64());
    if (member->IsInt64())
        return QString::number(member->GetInt64());
    return {};
}

int64_t Int64(const rapidjson::Value& value, const char* name)
{
    // Text that is not a whole number, or is beyond the signed 64-bit range, becomes 0.
    return Text(value, name).toLongLong();
}

QString Compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return QString::fromUtf8(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

} // namespace JsonReader
