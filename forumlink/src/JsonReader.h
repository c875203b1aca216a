#pragma once
// Lenient reading of the service's JSON answers: the client API's pages, the
// web pages' sub-post answers and data records, and the moderation answers.
// The service writes ids, counts, times and types as JSON strings in some
// answers and as numbers in others; these readers take either as text, and
// treat an absent member (or a value of another kind) as empty text, so that
// no answer can make a reader stumble over a missing field.
//
// Internal to Forumlink.

#include <rapidjson/document.h>

#include <QString>

#include <cstdint>

namespace JsonReader {

// Parses text; true when it is a JSON object.
bool ParseObject(const QString& text, rapidjson::Document& document);

// The member, or null when value is not an object or has no such member.
const rapidjson::Value* Member(const rapidjson::Value& value, const char* name);
// The member, or a JSON null when there is none: lets nested members be
// read in one expression, Text(Get(post, "author"), "name").
const rapidjson::Value& Get(const rapidjson::Value& value, const char* name);
// The member when it is an object, else null.
const rapidjson::Value* ObjectMember(const rapidjson::Value& value, const char* name);
// The member when it is an array, else null.
const rapidjson::Value* ArrayMember(const rapidjson::Value& value, const char* name);

// A string member as it stands, a number member as decimal text, anything else empty.
QString Text(const rapidjson::Value& value, const char* name);
// Text(value, name) read as a signed 64-bit number; 0 when it is none.
int64_t Int64(const rapidjson::Value& value, const char* name);

// The value written back as compact JSON (no white space, members in
// document order, only quotes, backslashes and control characters escaped).
QString Compact(const rapidjson::Value& value);

} // namespace JsonReader
