#pragma once
// The web pages carry each thread-list entry's and each post's facts as an
// HTML-escaped JSON object in a "data-field" attribute. Internal to Forumlink.

#include <rapidjson/document.h>

#include <QString>

#include <cstdint>

namespace TiebaClawerWebRecord {

// The first data-field attribute of the piece, as it stands (entity-quoted);
// empty when there is none or it is not closed.
QString Field(const QString& piece);
// The first data-field record of the piece; false when it is not a JSON object.
bool Read(const QString& piece, rapidjson::Document& record);

// A time the pages print, "year-month-day hour:minute", at the start of text
// (anywhere in it unless anchored), as seconds since 1970. The pages print
// the service's clock, China Standard Time, whatever zone this machine runs
// in: sub-post answers give epoch seconds, and a time rule must judge both
// on one clock. 0 when there is no valid time.
int64_t ServiceTime(const QString& text, bool anchored);

// An id member (a non-negative JSON integer) as decimal text; empty when the
// member is absent or holds anything else.
QString Id(const rapidjson::Value& object, const char* name);

// A count or floor number (an unsigned 32-bit JSON integer) as decimal text;
// "0" when the member is absent or holds anything else.
QString Count(const rapidjson::Value& object, const char* name);
// A string member; empty when it is absent or holds anything else (a null name).
QString String(const rapidjson::Value& object, const char* name);

} // namespace TiebaClawerWebRecord
