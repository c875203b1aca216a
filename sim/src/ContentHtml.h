#pragma once
// Post and sub-post bodies in the markup of the service's web pages, and the
// forum's clock. The client API answers the same items as JSON elements
// (ClientContent.h); each reader rebuilds its own markup from its answer.

#include "PageContext.h"

#include <forumsim/Records.h>

#include <string>
#include <vector>

namespace forumsim {

// Links and videos of seeded items are stored as paths of this server.
std::string ResolveUrl(const std::string& base, const std::string& url);

// The body inside a floor's content element.
void AppendWebPostBody(std::string& out, const std::vector<Piece>& content, const State& st, const std::string& base);
// The "content" of a sub-post in the sub-post answer (voice is marked apart).
void AppendWebSubPostBody(std::string& out, const std::vector<Piece>& content, const std::string& base);
// Voice length of a sub-post in milliseconds, 0 when it is not a voice reply.
uint64_t VoiceMs(const std::vector<Piece>& content);

// The forum's local time (UTC+8, no daylight saving) as the pages print it.
std::string ForumTime(int64_t seconds, const char* format);  // strftime format

}  // namespace forumsim
