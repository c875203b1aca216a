#include "JsonReader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// The service's answers nest a few levels deep. RapidJSON parses, and
// writes back (Compact), by recursion, one stack frame per level, so an
// answer of a million "[" would end the program instead of being refused.
constexpr int MOST_NESTED = 256;

// Whether the arrays and objects of utf8 nest deeper than MOST_NESTED, read
// the way the parser reads them up to where it would stop: brackets inside
// strings do not count, a backslash in a string takes the next byte with it.
bool NestsTooDeep(const QByteArray& utf8)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MOST_NESTED)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

namespace JsonReader {

bool ParseObject(const QString& text, rapidjson::Document& document)
{
    const QByteArray utf8 = text.toUtf8();
    if (NestsTooDeep(utf8)) {
        document.SetNull();
        return false;
    }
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
