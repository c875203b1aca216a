#pragma once
// Rebuilds the forum web pages' markup from the client API's content and
// media elements. Keyword rules, the picture condition and the log were
// written for the web pages; giving them the same markup whichever reader
// is selected keeps a plan's rules meaning the same thing under both.
//
// Internal to Forumlink.

#include <rapidjson/document.h>

#include <QString>

namespace ClientContentHtml {

// Posts and sub-posts render some elements differently (pictures and
// flash are left out of sub-posts, voice uses the smaller player).
enum class Item { Post, SubPost };

// The markup of a "content" array; empty when content is null or not an array.
QString Content(const rapidjson::Value* content, Item item);
// The thread list's media block: picture and video entries of a "media" array.
QString ThreadMedia(const rapidjson::Value* media);

} // namespace ClientContentHtml
