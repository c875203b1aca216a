// The forum page: page data (token, user, forum) and the thread list inside
// the Bigpipe comment of a code element, 50 entries a page, as the service
// serves it.

#include "ContentFactory.h"
#include "ContentHtml.h"
#include "Encoding.h"
#include "Pictures.h"
#include "WebPages.h"

#include <algorithm>

namespace forumsim {

namespace {

// Renders one page of a forum by appending to a single string, so the order of the calls is the
// order of the document. The forum name is looked up first; then come the head with its script
// data, a slice of the forum's ordered thread indices as list entries, and the pager. List and
// pager sit inside one HTML comment, opened before the first entry and closed after the pager.
// Each entry states its thread twice, as a JSON record in an attribute and as visible markup. An
// unknown forum ends early with a short page that has the script data but no list.
constexpr size_t THREADS_PER_PAGE = 50;
// Counted in code points, not bytes: sixty Chinese characters take 180 bytes in UTF-8.
constexpr size_t ABSTRACT_LENGTH = 60;

// A null forum leaves out the forum block. Without a viewer the user block is still written, with
// id 0, an empty name, a placeholder portrait and is_login 0, so a reader finds the same keys
// either way.
void AppendPageData(std::string& out, const PageContext& ctx, const ForumData* forum) {
    const std::string& nl = ctx.nl;
    out += "<script>" + nl + "    // 页面的基本信息" + nl + "    var PageData = {" + nl + "        'tbs': \"";
    out += TbsFor(ctx);
    out += "\"    };" + nl + nl + "    PageData.page = \"frs\";" + nl + nl;
    out += "    // 用户的基本信息" + nl + "    PageData.user = {" + nl;
    const UserData* user = ctx.Viewer();
    out += "        'id': " + (user ? std::to_string(user->id) : std::string("0")) + "," + nl;
    out += "        'name': \"";
    if (user)
        AppendJsonAscii(out, user->name);
    out += "\"," + nl;
    out += "        'no_un': 0," + nl;
    out += std::string("        'is_login': ") + (user ? "1" : "0") + "," + nl;
    out += "        'is_new_user': 0," + nl;
    out += "        'portrait': \"" + (user ? user->portrait : std::string("00000000")) + "\"," + nl;
    out += "        'name_url': \"" + (user ? PercentEncode(user->name) : std::string()) + "&ie=utf-8\"    };" + nl + nl;
    if (forum) {
        out += "    // 吧的基本信息" + nl + "    PageData.forum = {" + nl;
        out += "        'id': " + std::to_string(forum->fid) + "," + nl;
        out += "        'name': \"";
        AppendJsonAscii(out, forum->name);
        out += "\"," + nl;
        out += "        'first_class': \"\\u751f\\u6d3b\"," + nl;
        out += "        'second_class': \"\\u95f2\\u804a\"    };" + nl;
    }
    out += "</script>" + nl;
}

void AppendUserHref(std::string& out, const UserData& user) {
    Cat(out, {"/home/main/?un=", PercentEncode(user.name), "&ie=utf-8&id=", user.portrait, "&fr=frs"});
}

// Two layers of escaping, and their order matters: the name is escaped for JSON, then the whole
// object for HTML, because a browser undoes the HTML layer before a script parses the JSON. The
// object is built in its own string so that the HTML step touches nothing already in out.
void AppendUserCardField(std::string& out, const UserData& user) {
    std::string json = "{\"un\":\"";
    AppendJsonAscii(json, user.name);
    Cat(json, {"\",\"id\":\"", user.portrait, "\"}"});
    AppendHtml(out, json);
}

std::string ListTime(int64_t time, int64_t now) {
    // Today's times as hours and minutes, older ones as month-day.
    constexpr int64_t DAY = 86400, OFFSET = 8 * 3600;
    // The shift moves the day boundary to midnight at UTC+8. Time 57599 (15:59:59 UTC) falls in
    // day 0 and 57600 in day 1, although both are on the same UTC day.
    bool today = (time + OFFSET) / DAY == (now + OFFSET) / DAY;
    return ForumTime(time, today ? "%H:%M" : "%m-%d");
}

// Previews the first post only, so the thread must have at least one post. At most three pictures
// are taken; videos have no limit and do not count towards it.
void AppendMedia(std::string& out, PageContext& ctx, const ThreadData& thread) {
    const PostData& first = thread.posts.front();
    std::string items;
    int pictures = 0;
    for (const Piece& piece : first.content) {
        // A fourth picture fails this test and the Flash test too, so it is dropped, but the loop
        // goes on and a later video is still added.
        if (piece.type == PieceType::Picture && pictures < 3) {
            ++pictures;
            Cat(items, {"<li><a rel=\"noreferrer\"  class=\"thumbnail vpic_wrap\"><img src=\"\" attr=\"",
                        std::to_string(piece.number % 90000 + 1000), "\" data-original=\"",
                        PictureUrl(ctx.base, ctx.st.seed, piece.number, true), "\"  bpic=\"",
                        PictureUrl(ctx.base, ctx.st.seed, piece.number),
                        "\" class=\"threadlist_pic j_m_pic \"  /></a><div class=\"threadlist_pic_highlight "
                        "j_m_pic_light\"></div></li>"});
        } else if (piece.type == PieceType::Flash) {
            Cat(items, {"<li><div class=\"threadlist_video\"><img src=\"", ctx.base,
                        "/tb/static-pb/img/video_cover.jpg\"/><a href=\"#\" data-threadid=\"", std::to_string(thread.id),
                        "\" data-forumid=\"", std::to_string(ctx.st.forums[thread.forum].fid),
                        "\" data-isfive=\"0\" data-video=\""});
            AppendHtml(items, ResolveUrl(ctx.base, piece.text));
            items += "\" data-type=\"\" data-duration=\"\" class=\"threadlist_btn_play j_m_flash\"></a></div></li>";
        }
    }
    // The items were gathered separately so that the wrapper is written only when it has something
    // to hold.
    if (items.empty())
        return;
    const std::string& nl = ctx.nl;
    Cat(out, {"            <div class=\"small_wrap j_small_wrap\">", nl,
              "                <div class=\"small_list j_small_list cleafix\">", nl,
              "                    <div class=\"small_list_gallery\">", nl,
              "                        <ul class=\"threadlist_media j_threadlist_media clearfix\" id=\"fm",
              std::to_string(thread.id), "\">", items, "</ul>", nl, "                    </div>", nl,
              "                </div>", nl, "            </div>"});
}

// Position is the place on this page, counted from 0. The caller passes one value of now for the
// whole list, so all entries agree on which day is today.
void AppendEntry(std::string& out, PageContext& ctx, const ThreadData& thread, size_t position, int64_t now) {
    const State& st = ctx.st;
    const std::string& nl = ctx.nl;
    const UserData& author = st.users[thread.Author()];
    const std::string tid = std::to_string(thread.id);
    const std::string replies = std::to_string(thread.ReplyNum());
    std::string record = "{\"id\":" + tid + ",\"author_name\":\"";
    AppendJsonAscii(record, author.name);
    record += "\",\"author_nickname\":";
    // A display name equal to the user name is reported as null, without quotes, rather than
    // repeated.
    if (author.nameShow == author.name) {
        record += "null";
    } else {
        record += '"';
        AppendJsonAscii(record, author.nameShow);
        record += '"';
    }
    // The good and top flags are true or null, never false, so a reader must accept null as "not
    // set".
    Cat(record, {",\"author_portrait\":\"", author.portrait, "\",\"first_post_id\":",
                 std::to_string(thread.posts.front().id), ",\"reply_num\":", replies,
                 ",\"is_bakan\":null,\"vid\":\"\",\"is_good\":", thread.good ? "true" : "null",
                 ",\"is_top\":", thread.top ? "true" : "null",
                 ",\"is_protal\":null,\"is_membertop\":null,\"is_multi_forum\":null,\"frs_tpoint\":null}"});
    // The cut is made on the plain JSON, before the HTML escaping below, so it cannot split an
    // entity. Only the record is shortened; the visible part of the entry stays whole.
    if (ctx.CutRecord(thread.id))
        record = CutJson(record);

    out += thread.top ? "<li class=\" j_thread_list thread_top j_thread_list clearfix\" data-field='"
                      : "<li class=\" j_thread_list clearfix\" data-field='";
    AppendHtml(out, record);
    Cat(out, {"'  data-tid='", tid, "' data-thread-type=\"0\" data-floor='", std::to_string(position), "''>", nl,
              "            <div class=\"t_con cleafix\">", nl,
              "                            <div class=\"col2_left j_threadlist_li_left\">", nl,
              "                            <span class=\"threadlist_rep_num center_text\"", nl,
              "                                title=\"回复\">", replies, "</span>", nl,
              "                                                </div>", nl,
              "                <div class=\"col2_right j_threadlist_li_right \">", nl,
              "            <div class=\"threadlist_lz clearfix\">", nl,
              "                <div class=\"threadlist_title pull_left j_th_tit \">", nl});
    if (thread.top)
        out += "    <i class=\"icon-top\" alt=\"置顶\" title=\"置顶\" ></i>";
    if (thread.good)
        out += "<i class=\"icon-good\" alt=\"精品\" title=\"精品\" ></i>";
    Cat(out, {nl, "    <a rel=\"noreferrer\" href=\"/p/", tid, "\" title=\""});
    AppendHtml(out, thread.title);
    out += "\" target=\"_blank\" class=\"j_th_tit \">";
    AppendHtml(out, thread.title);
    Cat(out, {"</a>", nl, "</div><div class=\"threadlist_author pull_right\">", nl, "    <span class=\"tb_icon_author \"", nl,
              "          title=\"主题作者: "});
    AppendHtml(out, author.nameShow);
    // The quotes of this small record are written as entities by hand; its only variable part is a
    // number, which needs no escaping.
    Cat(out, {"\"", nl, "          data-field='{&quot;user_id&quot;:", std::to_string(author.id),
              "}' ><i class=\"icon_author\"></i><span class=\"frs-author-name-wrap\"><a rel=\"noreferrer\"  data-field='"});
    AppendUserCardField(out, author);
    out += "' class=\"frs-author-name j_user_card \" href=\"";
    AppendUserHref(out, author);
    out += "\" target=\"_blank\">";
    AppendHtml(out, author.nameShow);
    Cat(out, {"</a></span><span class=\"icon_wrap  icon_wrap_theme1 frs_bright_icons \"></span>    </span>", nl,
              "    <span class=\"pull-right is_show_create_time\" title=\"创建时间\">", ListTime(thread.createTime, now),
              "</span>", nl, "</div>", nl, "            </div>", nl});
    // Pinned threads show title and author only; abstract, pictures and last reply belong to
    // ordinary threads.
    if (!thread.top) {
        Cat(out, {"                            <div class=\"threadlist_detail clearfix\">", nl,
                  "                    <div class=\"threadlist_text pull_left\">", nl,
                  "                                <div class=\"threadlist_abs threadlist_abs_onlyline \">", nl,
                  "            "});
        // Cut first, escape second: entities then neither count towards the length nor get split
        // at its end.
        AppendHtml(out, CodePointPrefix(PlainText(thread.posts.front().content), ABSTRACT_LENGTH));
        Cat(out, {" ", nl, "        </div>", nl, nl});
        AppendMedia(out, ctx, thread);
        Cat(out, {"                    </div>", nl, nl});
        // NO_USER marks a thread without a last replier. It has to be ruled out before the index
        // is used, and the whole reply block is then left out.
        if (thread.lastReplyer != NO_USER) {
            const UserData& replier = st.users[thread.lastReplyer];
            Cat(out, {"<div class=\"threadlist_author pull_right\">", nl,
                      "        <span class=\"tb_icon_author_rely j_replyer\" title=\"最后回复人: "});
            // The tooltip takes the user name here, while the link text below takes the display
            // name; the author's tooltip above uses the display name.
            AppendHtml(out, replier.name);
            Cat(out, {"\">", nl, "            <i class=\"icon_replyer\"></i>", nl, "            <a rel=\"noreferrer\"  data-field='"});
            AppendUserCardField(out, replier);
            out += "' class=\"frs-author-name j_user_card \" href=\"";
            AppendUserHref(out, replier);
            out += "\" target=\"_blank\">";
            AppendHtml(out, replier.nameShow);
            Cat(out, {"</a>        </span>", nl,
                      "        <span class=\"threadlist_reply_date pull_right j_reply_data\" title=\"最后回复时间\">", nl,
                      "            ", ListTime(thread.lastReplyTime, now), "        </span>", nl, "</div>", nl});
        }
        Cat(out, {"                </div>", nl});
    }
    // These close elements opened for both kinds of thread, so they stay outside the branch.
    Cat(out, {"                                </div>", nl, "    </div>", nl, "</li>", nl});
}

// Here pn is an offset in threads, not a page number: the link labelled 3 carries pn=100.
void AppendPager(std::string& out, const PageContext& ctx, const ForumData& forum, size_t pn) {
    const std::string& nl = ctx.nl;
    std::string kw = PercentEncode(forum.name);
    size_t total = forum.order.size();
    out += "<div class=\"thread_list_bottom clearfix\">" + nl;
    out += "<div id=\"frs_list_pager\" class=\"pagination-default clearfix\">";
    // Rounds down, so an offset inside a page marks that page: pn=75 gives index 1, shown as 2.
    size_t current = pn / THREADS_PER_PAGE;
    // Rounded up, with at least one page: 0 and 50 threads give 1, 51 give (51 + 49) / 50 = 2.
    size_t pages = std::max<size_t>(1, (total + THREADS_PER_PAGE - 1) / THREADS_PER_PAGE);
    // Shows up to four pages before the current one and five after it. With pn=300 current is 6,
    // so p runs from 2 to 11 and the labels from 3 to 12, if there are that many pages. Comparing
    // before subtracting matters, because size_t would wrap below zero. An offset far past the end
    // can leave the pager without entries.
    for (size_t p = current >= 4 ? current - 4 : 0; p < pages && p < current + 6; ++p) {
        if (p == current)
            out += "<span class=\"pagination-current pagination-item \">" + std::to_string(p + 1) + "</span>" + nl;
        else
            out += "<a href=\"/f?kw=" + kw + "&ie=utf-8&pn=" + std::to_string(p * THREADS_PER_PAGE) +
                   "\" class=\" pagination-item \" >" + std::to_string(p + 1) + "</a>" + nl;
    }
    out += "</div>    <div class=\"th_footer_bright\">" + nl + "        <div class=\"th_footer_l\">" + nl;
    out += "                共有主题数<span class=\"red_text\">" + std::to_string(total) + "</span>个" + nl;
    out += "        </div>" + nl + "    </div>" + nl + "</div>" + nl;
}

}  // namespace

Answer RenderForumPage(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    std::string name = ForumNameFromQuery(rq);
    // An empty name skips the lookup and is handled like an unknown forum.
    int f = name.empty() ? -1 : st.ForumByName(name);
    // Null stands for "not found" from here on; the title, the page data and the early return all
    // depend on it.
    const ForumData* forum = f >= 0 ? &st.forums[f] : nullptr;
    const std::string& nl = ctx.nl;

    std::string out;
    out.reserve(forum ? 256 * 1024 : 4096);
    AppendDocumentStart(out, ctx, forum ? forum->name + "吧-百度贴吧" : std::string("百度贴吧"));
    AppendPageData(out, ctx, forum);
    out += "</head>" + nl + "<body>" + nl;
    if (!forum) {
        // No forum of that name: the page still knows who is logged in.
        out += "<div class=\"page404\"><p>抱歉，根据相关法律法规和政策，本吧暂不开放。</p></div>" + nl;
        out += "</body>" + nl + "</html>" + nl;
        // No status is passed here, unlike on the page for a missing thread, which asks for 404.
        Answer a = HtmlAnswer(std::move(out));
        a.detail = "forum not found";
        return a;
    }

    // Negative offsets are raised to 0 before the cast, or -50 would turn into a huge size_t.
    int64_t pnValue = std::max<int64_t>(0, ToInt(rq.Query("pn"), 0));
    size_t pn = static_cast<size_t>(pnValue);
    const int64_t now = ctx.now;

    // Opens the HTML comment that ends with the "-->" after the pager. Nothing written in between
    // may contain that sequence, or the list would end early for whoever reads it.
    out += "<code class=\"pagelet_html\" id=\"pagelet_html_frs-list/pagelet/thread_list\" style=\"display:none;\"><!--" +
           nl + nl + "<ul id=\"thread_list\" class=\"threadlist_bright j_threadlist_bright\">" + nl;
    // With 130 threads, pn=100 gives end 130 and thirty entries. With pn=500 end is also 130,
    // below pn, so the loop does not run and the list stays empty.
    size_t end = std::min(forum->order.size(), pn + THREADS_PER_PAGE);
    bool inTopFolder = false;
    for (size_t i = pn; i < end; ++i) {
        const ThreadData& thread = st.threads[forum->order[i]];
        // The folder opens at the first pinned thread and closes at the first ordinary one. This
        // counts on the forum's order keeping pinned threads together; if they were mixed, several
        // folders with the same id would appear.
        if (thread.top && !inTopFolder) {
            out += "                <li class=\"thread_top_list_folder\">" + nl +
                   "                <ul id=\"thread_top_list\" class=\"thread_top_list\">" + nl + "                    ";
            inTopFolder = true;
        } else if (!thread.top && inTopFolder) {
            out += "                </ul>" + nl + "            </li>" + nl + "        ";
            inTopFolder = false;
        }
        AppendEntry(out, ctx, thread, i - pn, now);
    }
    // Needed when the last thread on the page is pinned, since no ordinary thread followed to
    // close the folder.
    if (inTopFolder)
        out += "                </ul>" + nl + "            </li>" + nl;
    out += nl + "</ul>" + nl + nl;
    AppendPager(out, ctx, *forum, pn);
    out += "--></code><script>Bigpipe.register(\"frs-list/pagelet/thread_list\", "
           "{\"parent\":\"frs-list\\/pagelet\\/thread\",\"scripts\":[],\"styles\":[]}).then(function(pagelet){});"
           "</script>" + nl;
    out += "</body>" + nl + "</html>" + nl;
    Answer a = HtmlAnswer(std::move(out));
    // The comparison guards the unsigned subtraction: pn=500 with end=130 must report 0, not a
    // wrapped number.
    a.detail = "pn=" + std::to_string(pn) + " threads=" + std::to_string(end > pn ? end - pn : 0);
    return a;
}

}  // namespace forumsim
