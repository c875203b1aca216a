// Pieces every web page shares: the document head, the anti-forgery token
// and the forum name of a request.

#include "Encoding.h"
#include "Random.h"
#include "WebPages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace forumsim {

std::string TbsFor(const PageContext& ctx) {
    if (ctx.viewer)
        return ctx.viewer->tbs;
    // Logged-out pages carry a token too; it authorises nothing.
    return Hex16(Mix64(ctx.st.seed ^ 0x7B5)) + "1717214400";
}

std::string ForumNameFromQuery(const Request& rq, const char* field) {
    std::string ie = rq.Query("ie");
    std::transform(ie.begin(), ie.end(), ie.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ie != "gbk" && ie != "gb2312")
        return rq.Query(field);
    std::vector<std::pair<std::string, std::string>> utf8, bytes;
    ParseFields(rq.rawQuery, true, utf8, &bytes);
    for (const auto& [name, value] : bytes)
        if (name == field)
            return GbkToUtf8(value);
    return {};
}

void AppendDocumentStart(std::string& out, const PageContext& ctx, const std::string& title) {
    const std::string& nl = ctx.nl;
    out += "<!DOCTYPE html>" + nl + "<!--STATUS OK-->" + nl + "<html>" + nl + "<head>" + nl;
    out += "    <meta charset=\"";
    out += ctx.charset;
    out += "\">" + nl;
    out += "    <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge,chrome=1\">" + nl;
    out += "    <title>";
    AppendHtml(out, title);
    out += "</title>" + nl;
}

}  // namespace forumsim
