#pragma once
// The mobile-client interface: signed form posts answered with JSON whose
// ids, counts and times are strings.

#include "Exchange.h"
#include "PageContext.h"

#include <string>

namespace forumsim {

// The signature the service expects: MD5 (upper-case hex) of every field but
// "sign", decoded, as "name=value" in ascending order of the names, joined
// without separators, followed by the key.
std::string ClientSignature(const Request& rq, const std::string& key);
bool ClientSignatureValid(const Request& rq, const std::string& key);
// The answer to a request whose signature does not hold.
Answer ClientError(const char* code, const std::string& message);

// "/c/f/frs/page": a page of the thread list (kw, pn, rn).
Answer RenderClientThreadList(PageContext& ctx, const Request& rq);
// "/c/f/pb/page": a page of a thread (kz, pn, rn, floor_rn).
Answer RenderClientPostPage(PageContext& ctx, const Request& rq);
// "/c/f/pb/floor": a page of one floor's sub-posts (kz, pid, pn), ten a
// page, oldest first.
Answer RenderClientFloor(PageContext& ctx, const Request& rq);

}  // namespace forumsim
