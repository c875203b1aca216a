// The user search ("/f/search/ures": a user's posts in a forum, newest
// first) and the web host's home page.

#include "ContentFactory.h"
#include "ContentHtml.h"
#include "Encoding.h"
#include "WebPages.h"

#include <algorithm>

namespace forumsim {

namespace {

// Builds two HTML pages from the simulator's State: the search for one user's posts and the home
// page with its forum links. For a search, RenderUserSearch reads the query and resolves the
// names, FindHits gathers and sorts all matching items, and the page then prints one slice of
// them. Hits point into State instead of copying text, so they hold only while State's threads and
// posts stay in place. Both pages append to a single string and hand it to HtmlAnswer.
struct Hit {
    const ThreadData* thread;
    uint64_t id;
    int64_t time;
    const std::vector<Piece>* content;
    bool reply;
};

// A negative forum means no forum filter. A deleted thread hides all its items, whatever their own
// flags say.
std::vector<Hit> FindHits(const State& st, UserIndex user, int forum) {
    std::vector<Hit> hits;
    for (const ItemRef& ref : st.userItems[user]) {
        const ThreadData& thread = st.threads[ref.thread];
        if (thread.deleted || (forum >= 0 && thread.forum != static_cast<uint32_t>(forum)))
            continue;
        const PostData& post = thread.posts[ref.post];
        // This check comes before the sub-post lookup, so a deleted post hides the user's
        // sub-posts under it as well.
        if (post.deleted)
            continue;
        if (ref.sub < 0) {
            // A negative sub marks the post itself. Floor 1 opens the thread and is no reply;
            // other floors and all sub-posts are.
            hits.push_back({&thread, post.id, post.time, &post.content, post.floor != 1});
        } else {
            const SubPostData& sub = post.subPosts[static_cast<size_t>(ref.sub)];
            if (!sub.deleted)
                hits.push_back({&thread, sub.id, sub.time, &sub.content, true});
        }
    }
    // Equal times fall back to the higher id, because std::sort keeps no order among equals and
    // each page request sorts anew. Times 100, 100 and 120 with ids 7, 9 and 3 come out as 3, 9,
    // 7.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.time != b.time ? a.time > b.time : a.id > b.id; });
    return hits;
}

}  // namespace

Answer RenderUserSearch(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    const std::string& nl = ctx.nl;
    std::string forumName = ForumNameFromQuery(rq);
    std::string userName = rq.Query("un");
    int forum = forumName.empty() ? -1 : st.ForumByName(forumName);
    UserIndex user = st.UserByName(userName);
    // The page size is held to 1 to 50: rn=0 gives 1 and rn=200 gives 50.
    int64_t rn = std::clamp<int64_t>(ToInt(rq.Query("rn"), 10), 1, 50);
    int64_t pn = std::max<int64_t>(1, ToInt(rq.Query("pn"), 1));

    std::vector<Hit> hits;
    // A forum name that was given but not found must stop here, since FindHits would take its
    // negative index as a search of all forums.
    if (user != NO_USER && (forumName.empty() || forum >= 0))
        hits = FindHits(st, user, forum);

    std::string out;
    AppendDocumentStart(out, ctx, "百度贴吧搜索_" + userName);
    out += "</head>" + nl + "<body>" + nl + "<div class=\"s_main\">" + nl;
    out += "<div class=\"search_title\">找到相关结果约" + std::to_string(hits.size()) + "个</div>" + nl;
    out += "<div class=\"s_post_list\">" + nl;
    size_t begin = static_cast<size_t>((pn - 1) * rn);
    // With 25 hits, rn=10 and pn=3, begin is 20 and end is min(25, 30) = 25, so five rows are
    // printed. When begin lies past the last hit, the loop does not run.
    size_t end = std::min(hits.size(), begin + static_cast<size_t>(rn));
    for (size_t i = begin; i < end; ++i) {
        const Hit& hit = hits[i];
        const ForumData& f = st.forums[hit.thread->forum];
        std::string tid = std::to_string(hit.thread->id);
        std::string id = std::to_string(hit.id);
        // Reply 42 in thread 7 links to /p/7?pid=42&cid=42#42, while opening post 40 gives
        // /p/7?pid=40&cid=0#40.
        out += "<div class=\"s_post\"><span class=\"p_title\"><a data-tid=\"" + tid + "\" data-fid=\"" +
               std::to_string(f.fid) + "\" class=\"bluelink\" href=\"/p/" + tid + "?pid=" + id + "&cid=" +
               (hit.reply ? id : std::string("0")) + "#" + id + "\" class=\"bluelink\" target=\"_blank\" >";
        if (hit.reply)
            out += "回复：";
        AppendHtml(out, hit.thread->title);
        out += "</a></span><div class=\"p_content\">";
        // The text is cut before it is turned into HTML, so the limit of 80 counts code points of
        // the post and not markup.
        AppendHtml(out, CodePointPrefix(PlainText(*hit.content), 80));
        out += "</div>贴吧：<a data-fid=\"" + std::to_string(f.fid) + "\" class=\"p_forum\" href=\"/f?kw=" +
               PercentEncode(f.name) + "\" target=\"_blank\"><font class=\"p_violet\">";
        AppendHtml(out, f.name);
        // Hit stores no author because each one belongs to the searched user. The index is valid
        // here, as hits stay empty for NO_USER.
        out += "</font></a>作者：<a href=\"/home/main?un=" + PercentEncode(st.users[user].name) +
               "\" target=\"_blank\"><font class=\"p_violet\">";
        AppendHtml(out, st.users[user].name);
        out += "</font></a><font class=\"p_green p_date\">" + ForumTime(hit.time, "%Y-%m-%d %H:%M") + "</font></div>" + nl;
    }
    // This tests the whole result and not the page, so a page past the end shows the total but no
    // such message.
    if (hits.empty()) {
        out += "<div class=\"s_no_result\">抱歉，没有找到与“";
        AppendHtml(out, userName);
        out += "”相关的结果。</div>" + nl;
    }
    out += "</div>" + nl + "</div>" + nl + "</body>" + nl + "</html>" + nl;
    Answer a = HtmlAnswer(std::move(out));
    a.detail = "un=" + userName + " hits=" + std::to_string(hits.size());
    return a;
}

Answer RenderHomePage(PageContext& ctx) {
    const std::string& nl = ctx.nl;
    std::string out;
    AppendDocumentStart(out, ctx, "百度贴吧——全球领先的中文社区");
    out += "<script>" + nl + "    var PageData = {" + nl + "        'tbs': \"" + TbsFor(ctx) + "\"    };" + nl;
    out += "    PageData.user = {" + nl + "        'name': \"";
    // Without a viewer the name stays an empty string and is_login below becomes 0, so the script
    // block has the same shape for both cases.
    if (const UserData* user = ctx.Viewer())
        AppendJsonAscii(out, user->name);
    out += "\"," + nl + std::string("        'is_login': ") + (ctx.viewer ? "1" : "0") + "    };" + nl + "</script>" + nl;
    out += "</head>" + nl + "<body>" + nl;
    for (const ForumData& forum : ctx.st.forums) {
        out += "<a href=\"/f?kw=" + PercentEncode(forum.name) + "&ie=utf-8\">";
        AppendHtml(out, forum.name);
        out += "吧</a>" + nl;
    }
    out += "</body>" + nl + "</html>" + nl;
    return HtmlAnswer(std::move(out));
}

}  // namespace forumsim
