// The moderators' pages: the public moderator list (one block per role) and
// the back office's member list, which only the chief moderator may read.

#include "BackOffice.h"

#include "ContentHtml.h"
#include "Encoding.h"
#include "Pictures.h"
#include "WebPages.h"

#include <algorithm>

namespace forumsim {

namespace {

// Appends the block of one role. The holders are collected first because the heading states their
// number before the members follow, and a role nobody holds adds no output at all.
void AppendRoleBlock(std::string& out, const PageContext& ctx, const ForumData& forum, Role role) {
    std::vector<UserIndex> holders;
    for (const auto& [user, r] : forum.roles)
        if (r == role)
            holders.push_back(user);
    if (holders.empty())
        return;
    out += "<div class=\"bawu_single_type\"><div class=\"title\"><span class=\"title_text\">";
    out += RoleName(role);
    out += "<span class=\"title_num\">(" + std::to_string(holders.size()) + ")</span></span></div>"
           "<div class=\"member_wrap clearfix\">";
    for (UserIndex u : holders) {
        const UserData& user = ctx.st.users[u];
        // The link needs the name percent-encoded, while the visible name below goes through
        // AppendHtml; the two forms are not interchangeable.
        std::string href = "/home/main?un=" + PercentEncode(user.name) + "&ie=utf-8&fr=bawu";
        out += "<span class=\"member \"><a href=\"" + href + "\" class=\"avatar\" target=\"_blank\"><img src=\"" +
               PortraitUrl(ctx.base, user.portrait) + "\"/></a><a href=\"" + href +
               "\" class=\"user_name\" target=\"_blank\">";
        AppendHtml(out, user.name);
        out += "</a></span>";
    }
    out += "</div></div>" + ctx.nl;
}

}  // namespace

Answer RenderModeratorList(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    const std::string& nl = ctx.nl;
    std::string name = ForumNameFromQuery(rq, "word");
    // A negative index means the forum is unknown. The page frame is still written, just without
    // role blocks, and the detail text records the miss.
    int f = st.ForumByName(name);
    std::string out;
    AppendDocumentStart(out, ctx, name + "吧吧务团队");
    out += "</head>" + nl + "<body>" + nl + "<div class=\"bawu_team_wrap\">" + nl;
    if (f >= 0) {
        // This list fixes the order of the blocks on the page. PictureEditor is included although
        // the client does not accept that role.
        for (Role role : {Role::Chief, Role::Junior, Role::VoiceEditor, Role::PictureEditor})
            AppendRoleBlock(out, ctx, st.forums[f], role);
    }
    out += "</div>" + nl + "<div class=\"footer\">&copy;2024 Baidu</div>" + nl + "</body>" + nl + "</html>" + nl;
    Answer a = HtmlAnswer(std::move(out));
    a.detail = f >= 0 ? "forum=" + name : "forum not found";
    return a;
}

Answer RenderMemberList(PageContext& ctx, const Request& rq, int pageSize) {
    const State& st = ctx.st;
    const std::string& nl = ctx.nl;
    std::string name = ForumNameFromQuery(rq, "word");
    int f = st.ForumByName(name);
    std::string out;
    AppendDocumentStart(out, ctx, "吧务后台");
    out += "</head>" + nl + "<body>" + nl;
    // The order of the tests matters: f guards the index into forums, and viewer must be present
    // before its user is read.
    bool chief = f >= 0 && ctx.viewer && st.forums[f].RoleOf(ctx.viewer->user) == Role::Chief;
    // An unknown forum, a request without a viewer and a viewer of any other role all get the same
    // refusal.
    if (!chief) {
        out += "<div class=\"error_tip\">您没有权限访问该页面</div>" + nl + "</body>" + nl + "</html>" + nl;
        Answer a = HtmlAnswer(std::move(out));
        a.code = "-1";
        a.detail = "not the chief moderator";
        return a;
    }
    const ForumData& forum = st.forums[f];
    // A page size below 1 becomes 1, which keeps the division below from dividing by zero.
    size_t size = static_cast<size_t>(std::max(1, pageSize));
    // Rounds up, so 41 members at 20 a page make (41 + 19) / 20 = 3 pages; a forum without members
    // still reports 1.
    size_t pages = std::max<size_t>(1, (forum.members.size() + size - 1) / size);
    int64_t pn = std::max<int64_t>(1, ToInt(rq.Query("pn"), 1));
    out += "<div class=\"bawu_member_list\">" + nl + "<table class=\"member_list\"><tbody>" + nl;
    size_t begin = static_cast<size_t>(pn - 1) * size;
    // A page past the end yields no rows: with 41 members, pn 4 gives begin 60 and end 41, so the
    // loop does not run.
    size_t end = std::min(forum.members.size(), begin + size);
    for (size_t i = begin; i < end; ++i) {
        const UserData& user = st.users[forum.members[i].user];
        out += "<tr><td class=\"left_cell\"><a href=\"/home/main?un=" + PercentEncode(user.name) + "&ie=utf-8\" un=\"";
        AppendHtml(out, user.name);
        out += "\" id=\"" + std::to_string(user.id) + "\" class=\"user_name\" target=\"_blank\">";
        AppendHtml(out, user.nameShow);
        // A stored level below 1 is shown as 1.
        out += "</a></td><td class=\"center_cell\">" + std::to_string(std::max(1, forum.LevelOf(forum.members[i].user))) +
               "</td><td class=\"right_cell\">" + ForumTime(forum.members[i].joinTime, "%Y-%m-%d") + "</td></tr>" + nl;
    }
    out += "</tbody></table>" + nl;
    out += "<div class=\"tbui_pagination\"><span class=\"tbui_total_page\">共" + std::to_string(pages) + "页</span></div>" + nl;
    out += "</div>" + nl + "</body>" + nl + "</html>" + nl;
    Answer a = HtmlAnswer(std::move(out));
    // Both values are unsigned, so on a page past the end a bare end - begin would wrap to a huge
    // count.
    a.detail = "pn=" + std::to_string(pn) + " rows=" + std::to_string(end > begin ? end - begin : 0);
    return a;
}

}  // namespace forumsim
