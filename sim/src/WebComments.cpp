// The sub-post answer of a post page: "data.comment_list" keyed by post id
// (at most ten sub-posts each, with the full count) and "data.user_list"
// keyed by user id, JSON escaped as the service writes it.

#include "ContentHtml.h"
#include "Encoding.h"
#include "FloorPages.h"
#include "Pictures.h"
#include "WebPages.h"

#include <set>

namespace forumsim {

namespace {

// Turns a thread's sub-posts into two web answers: one JSON document for a whole post page, and
// HTML list items for one page of a single floor. Both only read the state and build their output
// by appending to strings. The JSON answer collects the distinct authors while it writes the
// sub-posts and lists them afterwards through AppendUser; the HTML answer lets ReadFloorPage
// choose the sub-posts and puts the author into each item.
constexpr size_t COMMENTS_PER_POST = SUBPOSTS_PER_PAGE;

// Writes one member of the user map without a comma; the caller separates them. The id is a number
// here but a quoted string in the comment items.
void AppendUser(std::string& out, const UserData& user) {
    out += "\"" + std::to_string(user.id) + "\":{\"user_id\":" + std::to_string(user.id) + ",\"user_name\":\"";
    AppendJsonAscii(out, user.name);
    out += "\",\"user_sex\":1,\"user_status\":1,\"portrait\":\"" + user.portrait + "\",\"nickname\":\"";
    AppendJsonAscii(out, user.nameShow);
    out += "\"}";
}

}  // namespace

Answer RenderTotalComment(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    uint64_t tid = ToUint(rq.Query("tid"));
    int t = st.ThreadById(tid);
    std::string comments;
    // Authors stay in order of first appearance; the set only tells whether one is already listed.
    std::vector<UserIndex> users;
    std::set<UserIndex> seen;
    size_t count = 0;
    if (t >= 0 && !st.threads[t].deleted) {
        const ThreadData& thread = st.threads[t];
        int64_t page = std::max<int64_t>(1, ToInt(rq.Query("pn"), 1));
        // Capped before narrowing: a plain cast would turn page 4294967297 into page 1.
        for (uint32_t p : st.PagePosts(thread, static_cast<uint32_t>(std::min<int64_t>(page, UINT32_MAX)))) {
            const PostData& post = thread.posts[p];
            // Relies on liveSubPosts agreeing with the deleted flags; otherwise comment_info could
            // come out empty.
            if (post.liveSubPosts == 0)
                continue;
            if (!comments.empty())
                comments += ',';
            // comment_num counts all live sub-posts, while comment_list_num is the limit, not the
            // number written: three live sub-posts give 3 and 10.
            comments += "\"" + std::to_string(post.id) + "\":{\"comment_num\":" + std::to_string(post.liveSubPosts) +
                        ",\"comment_list_num\":" + std::to_string(COMMENTS_PER_POST) + ",\"comment_info\":[";
            size_t shown = 0;
            for (const SubPostData& sub : post.subPosts) {
                if (sub.deleted)
                    continue;
                // Compares the count before raising it, so the eleventh live sub-post ends the
                // loop before its author is listed. From here on shown is 1 for the first item,
                // which is why the comma below waits for 2.
                if (shown++ == COMMENTS_PER_POST)
                    break;
                // The author must be a real index; NO_USER would point past the end of users.
                const UserData& author = st.users[sub.author];
                if (seen.insert(sub.author).second)
                    users.push_back(sub.author);
                std::string body;
                AppendWebSubPostBody(body, sub.content, ctx.base);
                uint64_t voice = VoiceMs(sub.content);
                if (shown > 1)
                    comments += ',';
                comments += "{\"thread_id\":\"" + std::to_string(thread.id) + "\",\"post_id\":\"" + std::to_string(post.id) +
                            "\",\"comment_id\":\"" + std::to_string(sub.id) + "\",\"username\":\"";
                AppendJsonAscii(comments, author.name);
                comments += "\",\"user_id\":\"" + std::to_string(author.id) + "\",\"now_time\":" + std::to_string(sub.time) +
                            ",\"content\":\"";
                // The body is already HTML; this second layer makes the markup fit a JSON string.
                AppendJsonAscii(comments, body);
                // Whole seconds, rounded down: a voice of 800 ms gives ptype 1 with during_time 0.
                comments += "\",\"ptype\":" + std::string(voice ? "1" : "0") +
                            ",\"imgWaterInfo\":\"\",\"during_time\":" + std::to_string(voice / 1000) + "}";
                ++count;
            }
            comments += "]}";
        }
    }
    // PHP writes an empty map as a list.
    std::string out = "{\"errno\":0,\"errmsg\":\"success\",\"data\":{\"comment_list\":";
    out += comments.empty() ? "[]" : "{" + comments + "}";
    out += ",\"user_list\":";
    if (users.empty()) {
        out += "[]";
    } else {
        out += '{';
        for (size_t i = 0; i < users.size(); ++i) {
            if (i)
                out += ',';
            AppendUser(out, st.users[users[i]]);
        }
        out += '}';
    }
    out += "}}";
    Answer a = JsonAnswer(std::move(out));
    // Counts the sub-posts written, which can be fewer than the comment_num values add up to.
    a.detail = "tid=" + std::to_string(tid) + " subposts=" + std::to_string(count);
    return a;
}

Answer RenderFloorComments(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    const std::string& nl = ctx.nl;
    const int64_t pn = std::max<int64_t>(1, ToInt(rq.Query("pn"), 1));
    const FloorPage page = ReadFloorPage(st, ToUint(rq.Query("tid")), ToUint(rq.Query("pid")), pn);
    std::string out;
    for (size_t i = 0; i < page.subPosts.size(); ++i) {
        const SubPostData& sub = *page.subPosts[i];
        const UserData& author = st.users[sub.author];
        // The item's record: JSON with \u escapes, entity-quoted in the attribute.
        std::string record = "{\"spid\":" + std::to_string(sub.id) + ",\"showname\":\"";
        AppendJsonAscii(record, author.nameShow);
        record += "\",\"user_name\":\"";
        AppendJsonAscii(record, author.name);
        record += "\",\"portrait\":\"" + author.portrait + "\"}";
        // Cut before the HTML escaping, so only the JSON inside is shortened and the attribute
        // around it still closes.
        if (ctx.CutRecord(sub.id))
            record = CutJson(record);
        std::string body;
        AppendWebSubPostBody(body, sub.content, ctx.base);
        // The index restarts with each answer, so the first item of later pages gets this class
        // too.
        out += std::string("<li class=\"lzl_single_post j_lzl_s_p ") + (i == 0 ? "first_no_border" : "") +
               "\" data-field='";
        AppendHtml(out, record);
        out += "'><a rel=\"noopener\" target=\"_blank\" class=\"j_user_card lzl_p_p\" href=\"/home/main?un=" +
               PercentEncode(author.name) + "\"><img src=\"" + PortraitUrl(ctx.base, author.portrait) +
               "\"></a><div class=\"lzl_cnt\"><a class=\"at j_user_card \" target=\"_blank\">";
        AppendHtml(out, author.nameShow);
        // The body goes in unescaped because it is markup already; the name above is plain text
        // and needs AppendHtml.
        out += "</a>:&nbsp;<span class=\"lzl_content_main\">" + body +
               "</span><div class=\"lzl_content_reply\"><span class=\"lzl_op_list j_lzl_o_l\"></span>"
               "<span class=\"lzl_time\">" + ForumTime(sub.time, "%Y-%m-%d %H:%M") +
               "</span><a href=\"#\" class=\"lzl_s_r\">回复</a></div></div></li>" + nl;
    }
    // Written even when the page has no sub-posts, so the client still gets the totals.
    out += "<li class=\"lzl_li_pager j_lzl_l_p lzl_li_pager_s\" data-field='{&quot;total_num&quot;:" +
           std::to_string(page.total) + ",&quot;total_page&quot;:" + std::to_string(page.pages) +
           "}'><p><a href=\"#\" class=\"lzl_link_unfold\">我也说一句</a></p></li>" + nl;
    Answer a = HtmlAnswer(std::move(out));
    a.detail = "pid=" + rq.Query("pid") + " pn=" + std::to_string(pn) + " subposts=" + std::to_string(page.subPosts.size());
    return a;
}

}  // namespace forumsim
