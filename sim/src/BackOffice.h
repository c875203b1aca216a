#pragma once

#include "Exchange.h"
#include "PageContext.h"

namespace forumsim {

// "/bawu2/platform/listBawuTeamInfo?word=..&ie=utf-8", read without a cookie.
Answer RenderModeratorList(PageContext& ctx, const Request& rq);
// "/bawu2/platform/listMember?ie=utf-8&word=..&pn=..": the chief
// moderator's view; anyone else gets a page without rows.
Answer RenderMemberList(PageContext& ctx, const Request& rq, int pageSize);

}  // namespace forumsim
