#pragma once
// The client API's answers to reading requests. Internal to Forumlink.

#include <rapidjson/document.h>

#include <QString>

namespace ClientAnswer {

// Parses an answer; true when it is a JSON object whose "error_code" is the
// text "0". The API reports a refused read (a deleted thread, a page out of
// range) as any other code.
bool ParseAccepted(const QString& src, rapidjson::Document& document);

} // namespace ClientAnswer
