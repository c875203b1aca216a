// A thread's post page: 30 live floors a page, each a "l_post" block with
// its data record, author, level badge, body and floor line; the sub-post
// containers stay empty (the page loads them by script).

#include "ContentHtml.h"
#include "Encoding.h"
#include "Pictures.h"
#include "WebPages.h"

namespace forumsim {

namespace {

// Renders one page of a thread. The handler finds the thread, settles the page from the request's
// page number or from a linked post, and then appends script data, title, floors and pager data to
// one string. A floor's body is rendered first because it is used twice: as visible markup, and
// escaped inside the JSON record of the floor's attribute. An unknown or deleted thread gets a
// short 404 page without any script data.
const char* const BADGE_TITLES[] = {"初来乍到", "略知一二", "小有名气", "渐入佳境", "常驻居民", "自成一派", "铁杆吧友", "知名人士"};

void AppendPageData(std::string& out, const PageContext& ctx, const ForumData& forum, const ThreadData& thread,
                    const UserData& author) {
    // The post page writes its page data on one line, in the old style:
    // quoted keys for the token and the user, bare keys for the forum.
    const UserData* user = ctx.Viewer();
    // Empty when nobody is logged in, whereas the forum page writes 0 in that case.
    std::string id = user ? std::to_string(user->id) : std::string();
    out += "<script>    var PageData = {        \"tbs\": \"" + TbsFor(ctx) +
           "\",        \"charset\": \"" + ctx.charset + "\",        \"product\": \"pb\",        \"page\": \"pb_bright\"    };";
    out += "    PageData.user = {        \"id\": \"" + id + "\",        \"user_id\": \"" + id + "\",        \"name\": \"";
    if (user)
        AppendJsonAscii(out, user->name);
    out += "\",        \"user_name\": \"";
    if (user)
        AppendJsonAscii(out, user->name);
    out += "\",        \"name_url\": \"" + (user ? PercentEncode(user->name) : std::string()) + "&ie=utf-8\",";
    out += std::string("        \"no_un\": 0,        \"is_login\": ") + (user ? "1" : "0") +
           ",        \"portrait\": \"" + (user ? user->portrait : std::string()) + "\",        \"power\": {}    };";
    out += "</script>" + ctx.nl;
    out += "<script>    PageData.forum = {        id: \"" + std::to_string(forum.fid) + "\",        forum_id: \"" +
           std::to_string(forum.fid) + "\",        name: '";
    out += forum.name;
    out += "', forum_name: '";
    out += forum.name;
    out += "', name_url: \"" + PercentEncode(forum.name) + "&ie=utf-8\",        first_class: \"生活\"    };";
    out += "    PageData.thread = {        author: \"";
    AppendJsonAscii(out, author.name);
    out += "\",        thread_id:" + std::to_string(thread.id) + ",        title: \"";
    AppendJsonAscii(out, thread.title);
    out += "\", reply_num:" + std::to_string(thread.ReplyNum()) + ", thread_type: \"0\"    };</script>" + ctx.nl;
}

void AppendUserHref(std::string& out, const UserData& user) {
    out += "/home/main?un=" + PercentEncode(user.name) + "&ie=utf-8&fr=pb";
}

// Index is the place among the floors of this page, from 0; post.floor is the stored floor number.
// They differ from page 2 on and wherever earlier floors were deleted, so the record carries both,
// as post_index and post_no.
void AppendFloor(std::string& out, PageContext& ctx, const ForumData& forum, const ThreadData& thread,
                 const PostData& post, size_t index) {
    const State& st = ctx.st;
    const UserData& author = st.users[post.author];
    const std::string& nl = ctx.nl;
    std::string body;
    AppendWebPostBody(body, post.content, st, ctx.base);

    std::string record = "{\"author\":{\"user_id\":" + std::to_string(author.id) + ",\"user_name\":\"";
    AppendJsonAscii(record, author.name);
    record += "\",\"props\":null},\"content\":{\"post_id\":" + std::to_string(post.id) +
              ",\"is_anonym\":false,\"forum_id\":" + std::to_string(forum.fid) +
              ",\"thread_id\":" + std::to_string(thread.id) + ",\"content\":\"";
    // The body is already HTML. It is escaped for JSON here and once more for HTML together with
    // the record, so a reader has to undo the attribute layer first, then the JSON.
    AppendJsonAscii(record, body);
    record += "\",\"post_no\":" + std::to_string(post.floor) + ",\"type\":\"0\",\"comment_num\":" +
              std::to_string(post.liveSubPosts) + ",\"props\":null,\"post_index\":" + std::to_string(index) +
              ",\"pb_tpoint\":null}}";
    // Done before the HTML escaping, so no entity is split. The visible body further down is not
    // affected by the cut.
    if (ctx.CutRecord(post.id))
        record = CutJson(record);

    // The frame's quotes are written as entities by hand, and the name goes through JSON and then
    // HTML escaping to match. The text is built once because two attributes of the floor use it.
    std::string un = "{&quot;un&quot;:&quot;";
    {
        std::string json;
        AppendJsonAscii(json, author.name);
        AppendHtml(un, json);
    }
    un += "&quot;}";
    std::string portrait = PortraitUrl(ctx.base, author.portrait);
    // Raised to at least 1, so that the badge arithmetic below never starts from a negative value.
    int level = std::max(1, forum.LevelOf(post.author));

    out += "<div class=\"l_post l_post_bright j_l_post clearfix  \"  data-field='";
    AppendHtml(out, record);
    out += "' >                    <div class=\"d_author\">                <ul class=\"p_author\">" + nl;
    out += "                <li class=\"icon\">" + nl + "                    <div class=\"icon_relative j_user_card\" data-field='" +
           un + "'>" + nl;
    out += "                        <a style=\"\" target=\"_blank\" class=\"p_author_face \" href=\"";
    AppendUserHref(out, author);
    out += "\"><img username=\"";
    AppendHtml(out, author.name);
    // The first floor of a page shows its portrait at once; the others load
    // it lazily, as the service's pages do.
    if (index == 0)
        out += "\" class=\"\" src=\"" + portrait + "\"/></a>" + nl;
    else
        out += "\" class=\"\" src=\"" + ctx.base + "/tb/static-pb/img/head_80.jpg\" data-tb-lazyload=\"" + portrait +
               "\"/></a>" + nl;
    out += "                    </div>" + nl + "                </li>" + nl;
    out += "                <li class=\"d_name\" data-field='{&quot;user_id&quot;:" + std::to_string(author.id) + "}'>" + nl;
    out += "                    <a data-field='" + un + "'alog-group=\"p_author\" class=\"p_author_name j_user_card\" href=\"";
    AppendUserHref(out, author);
    out += "\" target=\"_blank\">";
    AppendHtml(out, author.nameShow);
    out += "</a>" + nl + "                </li>" + nl;
    out += "                <li class=\"l_badge\" style=\"display:block;\">" + nl + "                    <div class=\"p_badge\">" + nl;
    // The icon changes every four levels and the title every two. Level 7 gives icon 1 + 6 / 4 =
    // 2, experience 7 * 7 * 17 = 833 and title index 3, the fourth title. Level 15 reaches the
    // last index, 7, and the cap keeps higher levels there: level 18 would otherwise ask for index
    // 8, past the end of the array.
    out += "                        <a href=\"/f/like/level?kw=" + PercentEncode(forum.name) +
           "&ie=utf-8&lv_t=lv_nav_intro\" target=\"_blank\" class=\"user_badge d_badge_bright d_badge_icon" +
           std::to_string(1 + (level - 1) / 4) + "\" title=\"本吧头衔" + std::to_string(level) + "级，经验值" +
           std::to_string(level * level * 17) + "，点击进入等级头衔说明页\"><div class=\"d_badge_title \">" +
           BADGE_TITLES[std::min<size_t>((level - 1) / 2, std::size(BADGE_TITLES) - 1)] +
           "</div><div class=\"d_badge_lv\">" + std::to_string(level) + "</div></a>" + nl;
    out += "                    </div>" + nl + "                </li>" + nl;
    out += "            </ul></div><div class=\"d_post_content_main \">        <div class=\"p_content  \">        "
           "<cc>            <div id=\"post_content_" +
           std::to_string(post.id) + "\" class=\"d_post_content j_d_post_content \">            ";
    // Written as it is: the body is finished markup, and escaping it would show its tags as text.
    out += body;
    out += "</div><br>            </cc>        <br>";
    // A picture number of 0 means the author has no signature.
    if (author.signaturePicture != 0)
        out += "<div class=\"d_sign_split\"></div><img class=\"j_user_sign\" src=\"" +
               PictureUrl(ctx.base, st.seed, author.signaturePicture) + "\"/>";
    // Both counts come from liveSubPosts, like comment_num in the record, so the three agree.
    // Deleted sub-posts are not counted.
    out += "                </div>    <div class=\"core_reply j_lzl_wrapper\"><div class=\"core_reply_tail clearfix\">"
           "<div class=\"j_lzl_r p_reply\" data-field='{&quot;pid&quot;:" +
           std::to_string(post.id) + ",&quot;total_num&quot;:" + std::to_string(post.liveSubPosts) +
           "}'><a href=\"#\" class=\"lzl_link_unfold\">回复(" + std::to_string(post.liveSubPosts) +
           ")</a></div><div class=\"post-tail-wrap\"><span class=\"tail-info\">" + std::to_string(post.floor) +
           "楼</span><span class=\"tail-info\">" + ForumTime(post.time, "%Y-%m-%d %H:%M") +
           "</span></div></div><div class=\"j_lzl_container core_reply_wrapper hideLzl\" style=\"min-height:50px\">"
           "</div></div></div></div>";
}

// The page a link to a post or sub-post ("?pid=..") opens: the one showing
// its floor; page 1 when it is not to be seen.
int64_t PageOfPost(const State& st, const ThreadData& thread, uint64_t pid) {
    ItemRef ref;
    // FindPost has to run first, as it fills ref. Comparing addresses then checks that the post
    // belongs to this thread, which works only while the caller passes a reference into st.threads
    // and not a copy.
    if (!st.FindPost(pid, ref) || &st.threads[ref.thread] != &thread || thread.posts[ref.post].deleted)
        return 1;
    // Pages are filled with live floors only, so the page follows from the live floors before this
    // one, not from its floor number. At 30 a page, 29 before it give page 1 and 30 give page 2.
    int64_t live = 0;
    for (uint32_t i = 0; i < ref.post; ++i)
        live += thread.posts[i].deleted ? 0 : 1;
    return live / State::FLOORS_PER_PAGE + 1;
}

}  // namespace

Answer RenderPostPage(PageContext& ctx, const Request& rq, uint64_t tid) {
    const State& st = ctx.st;
    const std::string& nl = ctx.nl;
    int t = st.ThreadById(tid);
    // The sign test comes first because t is used as an index right after it.
    if (t < 0 || st.threads[t].deleted) {
        std::string out;
        AppendDocumentStart(out, ctx, "贴吧404");
        out += "</head>" + nl + "<body>" + nl + "<div id=\"errorText\"><h2>很抱歉，该贴已被删除。</h2></div>" + nl +
               "</body>" + nl + "</html>" + nl;
        // The status is passed explicitly, so a client can tell a missing thread without reading
        // the page.
        Answer a = HtmlAnswer(std::move(out), 404);
        a.detail = "thread missing";
        return a;
    }
    const ThreadData& thread = st.threads[t];
    const ForumData& forum = st.forums[thread.forum];
    int64_t page = std::max<int64_t>(1, ToInt(rq.Query("pn"), 1));
    // A page number in the request wins; pid is looked at only when pn is absent or empty.
    if (rq.Query("pn").empty() && !rq.Query("pid").empty())
        page = PageOfPost(st, thread, ToUint(rq.Query("pid")));
    uint32_t totalPages = st.TotalPages(thread);

    std::string out;
    out.reserve(64 * 1024);
    AppendDocumentStart(out, ctx, thread.title + "_" + forum.name + "吧_百度贴吧");
    AppendPageData(out, ctx, forum, thread, st.users[thread.Author()]);
    out += "</head><body><div class=\"wrap1\"><div class=\"wrap2\">" + nl;
    out += "<div class=\"core_title_wrap_bright clearfix\"><h3 class=\"core_title_txt pull-left text-overflow  \" title=\"";
    AppendHtml(out, thread.title);
    out += "\" style=\"width: 396px\">";
    AppendHtml(out, thread.title);
    out += "</h3></div>" + nl;
    out += "<div class=\"p_postlist\" id=\"j_p_postlist\">";
    // The clamp comes before the narrowing cast, or a page number beyond 32 bits would wrap to a
    // small one and show the wrong floors.
    std::vector<uint32_t> floors = st.PagePosts(thread, static_cast<uint32_t>(std::min<int64_t>(page, UINT32_MAX)));
    for (size_t i = 0; i < floors.size(); ++i)
        AppendFloor(out, ctx, forum, thread, thread.posts[floors[i]], i);
    out += "</div>" + nl;
    // cur_page repeats the page asked for and is not lowered to total_page: a request for page 999
    // of a three-page thread reports 999 and 3.
    out += "<script>    PageData.pager = {\"cur_page\":" + std::to_string(page) + ",\"total_page\":" +
           std::to_string(totalPages) + "};</script>" + nl;
    out += "</div></div></body>" + nl + "</html>" + nl;
    Answer a = HtmlAnswer(std::move(out));
    a.detail = "tid=" + std::to_string(tid) + " pn=" + std::to_string(page) + " floors=" + std::to_string(floors.size());
    return a;
}

}  // namespace forumsim
