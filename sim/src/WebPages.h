#pragma once
// The web host's reading pages: the forum page with its thread list, post
// pages, the sub-post answer, the user search and the home page.

#include "Exchange.h"
#include "PageContext.h"

#include <string>

namespace forumsim {

// "/f?ie=..&kw=..&pn=.."; also the page the client reads its user name and
// token from.
Answer RenderForumPage(PageContext& ctx, const Request& rq);
// "/p/<tid>?pn=..[&fid=..]".
Answer RenderPostPage(PageContext& ctx, const Request& rq, uint64_t tid);
// "/p/totalComment?t=..&tid=..&fid=..&pn=..&see_lz=0".
Answer RenderTotalComment(PageContext& ctx, const Request& rq);
// "/p/comment?tid=..&pid=..&pn=..": one page of a floor's sub-posts, ten a
// page, oldest first, closed by the pager item with the floor's count.
Answer RenderFloorComments(PageContext& ctx, const Request& rq);
// "/f/search/ures?ie=utf-8&kw=..&qw=&rn=10&un=..&...&pn=1".
Answer RenderUserSearch(PageContext& ctx, const Request& rq);
// "/": where the login window lands after the passport.
Answer RenderHomePage(PageContext& ctx);

// Shared by the pages.
std::string TbsFor(const PageContext& ctx);
// A forum name as the request spells it: kw decoded by its "ie".
std::string ForumNameFromQuery(const Request& rq, const char* field = "kw");
// Opening of a page: doctype, head with charset and title.
void AppendDocumentStart(std::string& out, const PageContext& ctx, const std::string& title);

}  // namespace forumsim
