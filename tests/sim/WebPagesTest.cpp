// The web host's pages carry the markers and records the readers cut out,
// in the forms of the captured live pages, and they show what the
// simulator holds.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

using namespace forumsim;
using namespace simtest;

namespace {

// Shifts the time by eight hours and formats it as UTC, so the text is Chinese local time whatever
// TZ the process runs under. Seconds are dropped: t = 0 gives "1970-01-01 08:00".
std::string ForumTime(int64_t t) {
    std::time_t local = static_cast<std::time_t>(t + 8 * 3600);
    std::tm tm{};
    gmtime_r(&local, &tm);
    // The format yields 16 characters and a terminator for a four-digit year, so 32 bytes leave
    // room.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

// The body of a floor as the web reader takes it from the content element.
std::string FloorBody(const std::string& piece) {
    size_t cc = piece.find("<cc>");
    if (cc == std::string::npos)
        return {};
    // Searching from cc + 4 passes over the '>' of "<cc>" itself and stops at the end of the next
    // tag, the opening tag of the content element. For "<cc><div>  hi </div></cc>" start first
    // lands on the two blanks, which the loop then skips.
    size_t start = piece.find('>', cc + 4) + 1;
    while (start < piece.size() && piece[start] == ' ')
        ++start;
    std::string body = piece.substr(start, piece.find("</cc>", cc + 1) - start);
    // The last "</div>" closes the content element; an earlier one could belong to markup inside
    // the floor. In the example above the body is now "hi </div>", close goes from 3 back to 2
    // over the blank, and "hi" is returned.
    size_t close = body.rfind("</div>");
    if (close != std::string::npos) {
        // The test for close > 0 keeps body[close - 1] in range when the floor holds nothing but
        // blanks or nothing at all.
        while (close > 0 && body[close - 1] == ' ')
            --close;
        body = body.substr(0, close);
    }
    return body;
}

class SimWebPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator has to exist and be started before the client, because Start() supplies
        // what the client is built from. Each test gets a fresh simulator of the same small forum.
        sim = std::make_unique<Simulator>(SmallForum());
        client = std::make_unique<Client>(sim->Start());
        chief = sim->Account(Role::Chief);
    }
    // The tall seeded thread: several post pages.
    ThreadRecord TallThread() const {
        // More than three pages at thirty floors each means over ninety posts, so the tests can
        // index the first thirty posts and posts[44] without checking the size.
        for (const ThreadRecord& t : sim->Threads())
            if (t.totalPages > 3)
                return t;
        // A fatal ASSERT cannot be used in a function that returns a value. ADD_FAILURE marks the
        // test as failed and the caller goes on with an empty record.
        ADD_FAILURE() << "no thread with several pages";
        return {};
    }
    // Members are destroyed in reverse order, so the client goes before the simulator it talks to.
    // Keep this declaration first.
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<Client> client;
    AccountRecord chief;
};

TEST_F(SimWebPagesTest, ForumPageListsThreadsInBigpipeCommentInListOrder) {
    std::vector<ThreadRecord> threads = sim->Threads();
    // pn counts threads, not pages: 0 asks for the first fifty rows and 50 for the next fifty.
    for (size_t pn : {size_t{0}, size_t{50}}) {
        Reply reply = client->Get(ForumPath(FORUM, pn), chief.Cookie());
        ASSERT_EQ(reply.status, 200);
        EXPECT_NE(reply.Header("content-type").find("charset=UTF-8"), std::string::npos);
        const std::string& page = reply.body;
        size_t code = page.find("<code class=\"pagelet_html\" id=\"pagelet_html_frs-list/pagelet/thread_list\" "
                                "style=\"display:none;\"><!--");
        size_t first = page.find("<li class=\" j_thread_list");
        // The end is searched from the first row on, so it is the close of the comment that holds
        // the rows and not that of an earlier block. The list's bottom element must lie before it
        // too.
        size_t end = page.find("--></code>", first);
        ASSERT_NE(code, std::string::npos);
        EXPECT_LT(code, first);
        EXPECT_LT(page.find("<div class=\"thread_list_bottom", first), end);

        std::vector<std::string> pieces = ThreadListPieces(page);
        ASSERT_EQ(pieces.size(), 50u);
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Row i of the answer is entry pn + i of the simulator's list; with pn = 50, row 3
            // must be threads[53]. This checks the order as well as the contents.
            const ThreadRecord& t = threads[pn + i];
            const std::string& piece = pieces[i];
            rapidjson::Document record;
            ASSERT_TRUE(Record(piece, record)) << "entry " << i;
            EXPECT_EQ(record["id"].GetUint64(), t.tid);
            EXPECT_EQ(record["reply_num"].GetUint(), t.replyNum);
            EXPECT_EQ(record["author_name"].GetString(), t.author);
            // The title is HTML-escaped in the page, so it is unescaped before the comparison with
            // the plain title.
            EXPECT_EQ(HtmlUnescape(Between(piece, "class=\"j_th_tit \">", "</a>")), t.title);
            // This JSON sits inside an attribute, hence the &quot; marks. Cutting at "}" also
            // requires user_id to be the last field of its object.
            EXPECT_EQ(Between(piece, "&quot;user_id&quot;:", "}"), std::to_string(t.authorId));
            EXPECT_EQ(Between(piece, " title=\"主题作者: ", "\""), sim->FindUser(t.author)->nameShow);
            // The last replyer is compared for ordinary threads alone; rows of top threads are
            // left out of this check.
            if (!t.top) {
                EXPECT_EQ(Between(piece, "title=\"最后回复人: ", "\""), t.lastReplyer);
            }
        }
    }
}

TEST_F(SimWebPagesTest, ForumPageDataNamesForumLoginAndToken) {
    // Either kind of quote is accepted, and the id may stand without quotes. The lazy ".*?" runs
    // to the first name after the id.
    const std::regex forumRecord("id['\"]:\\s*['\"]?(\\d+)['\"]?,.*?name['\"]:\\s*['\"](.*?)['\"]");
    const std::regex userName("name['\"]:\\s*['\"](.*?)['\"]");
    const std::regex tbs("tbs['\"]:\\s*['\"](.*?)['\"]");
    // The same page is read once logged in and once without a cookie. Without a login the user
    // name is empty and the token must differ from the chief's.
    struct Case {
        std::string cookie;
        std::string user;
        bool ownToken;
    } cases[] = {{chief.Cookie(), chief.userName, true}, {"", "", false}};
    for (const Case& c : cases) {
        std::string page = client->Get(ForumPath(FORUM), c.cookie).body;
        std::string forum = Between(page, "PageData.forum", "}");
        // In this regex grammar "." does not match a line break, so the breaks go first; otherwise
        // forumRecord could not reach from the id to a name on a later line.
        forum = std::regex_replace(forum, std::regex("\r\n"), "");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(forum, m, forumRecord));
        EXPECT_EQ(m[1].str(), std::to_string(sim->Forum().fid));
        EXPECT_EQ(JsUnescape(m[2].str()), FORUM);
        std::string user = Between(page, "PageData.user", "}");
        ASSERT_TRUE(std::regex_search(user, m, userName));
        EXPECT_EQ(JsUnescape(m[1].str()), c.user);
        std::string data = Between(page, "PageData", "}");
        ASSERT_TRUE(std::regex_search(data, m, tbs));
        // Comparing two truth values covers both cases: the chief must get his own token, and the
        // visitor must not. The ASSERT above demands a tbs field from both.
        EXPECT_EQ(m[1].str() == chief.tbs, c.ownToken);
    }
    // A forum that does not exist: the login is still named, no forum record.
    std::string missing = client->Get(ForumPath("没有这个"), chief.Cookie()).body;
    EXPECT_EQ(missing.find("PageData.forum"), std::string::npos);
    EXPECT_NE(missing.find("\\u68ee\\u6797"), std::string::npos);  // 森林守望者
}

TEST_F(SimWebPagesTest, PostPagesShowThirtyLiveFloorsWithRecordsBodiesAndFloorLines) {
    ThreadRecord thread = TallThread();
    std::vector<PostRecord> posts = sim->Posts(thread.tid);
    std::string fid = std::to_string(thread.fid);
    // The first page is full, while the last may be shorter, which exercises both sides of the
    // size check below.
    for (uint32_t page : {1u, thread.totalPages}) {
        std::string target = "/p/" + std::to_string(thread.tid) + "?pn=" + std::to_string(page);
        // The page must be the same with and without the fid parameter, so each form goes through
        // all the checks.
        for (const std::string& path : {target, target + "&fid=" + fid}) {
            Reply reply = client->Get(path);
            ASSERT_EQ(reply.status, 200);
            std::vector<std::string> pieces = PostPieces(reply.body);
            // Pages count from 1. Page 4 starts at index 90, and with 100 posts it must show
            // min(30, 10) = 10 floors.
            size_t offset = (page - 1) * 30u;
            ASSERT_EQ(pieces.size(), std::min<size_t>(30, posts.size() - offset));
            EXPECT_EQ(Between(reply.body, ",\"total_page\":", "}"), std::to_string(thread.totalPages));
            for (size_t i = 0; i < pieces.size(); ++i) {
                const PostRecord& post = posts[offset + i];
                const std::string& piece = pieces[i];
                rapidjson::Document record;
                ASSERT_TRUE(Record(piece, record)) << "floor " << post.floor;
                EXPECT_EQ(record["author"]["user_name"].GetString(), post.author);
                EXPECT_EQ(record["author"]["user_id"].GetUint64(), post.authorId);
                EXPECT_EQ(record["content"]["post_id"].GetUint64(), post.pid);
                EXPECT_EQ(record["content"]["post_no"].GetUint(), post.floor);
                EXPECT_EQ(FloorBody(piece), post.webHtml) << "floor " << post.floor;
                EXPECT_EQ(Between(piece, "<div class=\"d_badge_lv\">", "</div>"), std::to_string(post.level));
                EXPECT_EQ(Between(piece, "楼</span><span class=\"tail-info\">", "</span>"), ForumTime(post.time));
                // The inner cut isolates the author's list item and the outer one takes the link
                // text from it, so that other links in the floor cannot match.
                EXPECT_EQ(Between(Between(piece, "class=\"p_author_name", "</li>"), " target=\"_blank\">", "</a>"),
                          post.authorNameShow);
                // The picture address stands either in the lazy-load attribute or, where that
                // gives nothing, in src; both must lead to the same portrait.
                std::string portrait = Between(piece, "data-tb-lazyload=\"", "\"");
                if (portrait.empty())
                    portrait = Between(piece, "src=\"", "\"");
                EXPECT_EQ(portrait, sim->BaseUrl() + "/sys/portrait/item/" + sim->FindUser(post.author)->portrait);
            }
        }
    }
    // A link to a post opens the page that shows it.
    std::string linked = client->Get("/p/" + std::to_string(thread.tid) + "?pid=" + std::to_string(posts[44].pid)).body;
    // Index 44 lies on page 2, which holds indexes 30 to 59, so asking by pid must open that page
    // without any pn.
    EXPECT_EQ(Between(linked, "\"cur_page\":", ","), "2");
    EXPECT_NE(linked.find("post_content_" + std::to_string(posts[44].pid)), std::string::npos);

    // Two kinds of nothing to show are kept apart: a page past the end of a real thread answers
    // 200 with no floors, an unknown thread answers 404.
    Reply beyond = client->Get("/p/" + std::to_string(thread.tid) + "?pn=" + std::to_string(thread.totalPages + 1));
    EXPECT_EQ(beyond.status, 200);
    EXPECT_TRUE(PostPieces(beyond.body).empty());
    Reply missing = client->Get("/p/12345?pn=1");
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(PostPieces(missing.body).empty());
}

TEST_F(SimWebPagesTest, TotalCommentKeysSubPostsByPostAndAuthorsById) {
    ThreadRecord thread = TallThread();
    std::vector<PostRecord> posts = sim->Posts(thread.tid);
    std::string answer = client->Get("/p/totalComment?t=1717214400&tid=" + std::to_string(thread.tid) + "&fid=" +
                                     std::to_string(thread.fid) + "&pn=1&see_lz=0")
                             .body;
    rapidjson::Document doc;
    ASSERT_TRUE(ParseObject(answer, doc));
    const auto& comments = doc["data"]["comment_list"];
    const auto& users = doc["data"]["user_list"];
    ASSERT_TRUE(comments.IsObject());
    size_t checked = 0;
    for (size_t i = 0; i < 30; ++i) {
        const PostRecord& post = posts[i];
        std::string key = std::to_string(post.pid);
        // A post has a key in comment_list exactly when it has live sub-posts. The ASSERT also
        // protects the lookup by key below.
        ASSERT_EQ(comments.HasMember(key.c_str()), post.liveSubPosts > 0) << "post " << key;
        if (post.liveSubPosts == 0)
            continue;
        std::vector<SubPostRecord> subs = sim->SubPosts(thread.tid, post.pid);
        const auto& entry = comments[key.c_str()];
        EXPECT_EQ(entry["comment_num"].GetUint(), post.liveSubPosts);
        const auto& info = entry["comment_info"];
        // The list carries at most the first ten sub-posts, while comment_num keeps the full
        // count: with 14 of them the number is 14 and the list has 10 entries.
        ASSERT_EQ(info.Size(), std::min<size_t>(10, subs.size()));
        for (rapidjson::SizeType k = 0; k < info.Size(); ++k) {
            const SubPostRecord& sub = subs[k];
            // comment_id and user_id are JSON strings, but now_time and ptype are numbers; reading
            // one with the other's getter would fail.
            EXPECT_EQ(info[k]["comment_id"].GetString(), std::to_string(sub.cid));
            EXPECT_EQ(info[k]["username"].GetString(), sub.author);
            EXPECT_EQ(info[k]["user_id"].GetString(), std::to_string(sub.authorId));
            EXPECT_EQ(info[k]["now_time"].GetInt64(), sub.time);
            EXPECT_EQ(info[k]["content"].GetString(), sub.webHtml);
            // A sub-post counts as voice by its first piece. The check for empty content has to
            // come before front().
            bool voice = !sub.content.empty() && sub.content.front().type == PieceType::Voice;
            EXPECT_EQ(info[k]["ptype"].GetInt(), voice ? 1 : 0);
            // The names and portraits are not repeated in each entry; they are looked up in
            // user_list under the author's id written as a string.
            const auto& user = users[std::to_string(sub.authorId).c_str()];
            EXPECT_EQ(user["nickname"].GetString(), sub.authorNameShow);
            EXPECT_EQ(user["portrait"].GetString(), sim->FindUser(sub.author)->portrait);
            ++checked;
        }
    }
    // Without this the test would pass on a page whose posts have no sub-posts, having compared
    // nothing.
    EXPECT_GT(checked, 0u);
    std::string none = client->Get("/p/totalComment?t=1&tid=12345&fid=1&pn=1&see_lz=0").body;
    // Parsing into doc again replaces the values that comments and users refer to, so neither may
    // be used from here on.
    ASSERT_TRUE(ParseObject(none, doc));
    EXPECT_FALSE(doc["data"]["comment_list"].IsObject());
}

TEST_F(SimWebPagesTest, UserSearchFindsTheUsersNewestPostFirst) {
    ThreadRecord thread = TallThread();
    PostRecord someone = sim->Posts(thread.tid)[5];
    // The newest live post or sub-post of that user in the forum.
    uint64_t newest = 0;
    // Starting below zero lets the first matching post win even if its time is 0. At equal times
    // the larger id wins: of post 10 and sub-post 12 written in the same second, 12 is the newest.
    int64_t newestTime = -1;
    for (const ThreadRecord& t : sim->Threads()) {
        for (const PostRecord& p : sim->Posts(t.tid))
            if (p.author == someone.author && (p.time > newestTime || (p.time == newestTime && p.pid > newest))) {
                newest = p.pid;
                newestTime = p.time;
            }
        for (const SubPostRecord& s : sim->SubPosts(t.tid))
            if (s.author == someone.author && (s.time > newestTime || (s.time == newestTime && s.cid > newest))) {
                newest = s.cid;
                newestTime = s.time;
            }
    }
    std::string page = client->Get("/f/search/ures?ie=utf-8&kw=" + Encode(FORUM) + "&qw=&rn=10&un=" +
                                   Encode(someone.author) + "&only_thread=&sm=1&sd=&ed=&pn=1")
                           .body;
    // The first result block alone is cut out, so its link proves the order. The pid in that link
    // carries the sub-post's id when the newest entry is a sub-post.
    std::string first = Between(page, "<div class=\"s_post\">", "target=\"_blank\" >");
    EXPECT_EQ(Between(first, "?pid=", "&"), std::to_string(newest));
    std::string nobody = client->Get("/f/search/ures?ie=utf-8&kw=" + Encode(FORUM) + "&qw=&rn=10&un=nobody_here"
                                     "&only_thread=&sm=1&sd=&ed=&pn=1")
                             .body;
    EXPECT_EQ(nobody.find("<div class=\"s_post\">"), std::string::npos);
}

TEST_F(SimWebPagesTest, ModeratorListAcceptsExactlyTheModeratorRoles) {
    std::string page = client->Get("/bawu2/platform/listBawuTeamInfo?word=" + Encode(FORUM) + "&ie=utf-8").body;
    // The forum context's check: a role block that names the account.
    auto accepted = [&](const std::string& user) {
        // Piece 0 is the text before the first role block, so the loop starts at 1. The last piece
        // would run to the end of the page and is cut at the closing tags, or text after the list
        // could match.
        std::vector<std::string> pieces = Split(page, "class=\"bawu_single_type");
        if (pieces.size() >= 2)
            pieces.back() = pieces.back().substr(0, pieces.back().find("</div></div>"));
        // The title ending in 吧主 may have more in front of it, as in 小吧主, while 语音小编 must be the
        // whole title. The name must fill its element, so part of a longer name does not match.
        for (size_t i = 1; i < pieces.size(); ++i)
            if ((pieces[i].find("吧主<span") != std::string::npos || pieces[i].find(">语音小编<span") != std::string::npos) &&
                pieces[i].find(">" + user + "<") != std::string::npos)
                return true;
        return false;
    };
    const std::pair<Role, bool> cases[] = {{Role::Chief, true},           {Role::Junior, true},
                                           {Role::VoiceEditor, true},     {Role::PictureEditor, false},
                                           {Role::None, false}};
    for (const auto& [role, expected] : cases)
        EXPECT_EQ(accepted(sim->Account(role).userName), expected) << RoleName(role);
}

TEST_F(SimWebPagesTest, MemberListShowsRowsToTheChiefModeratorOnly) {
    std::string path = "/bawu2/platform/listMember?ie=utf-8&word=" + Encode(FORUM) + "&pn=2";
    std::string page = client->Get(path, chief.Cookie()).body;
    std::vector<std::string> rows = Split(page, "<tr><td class=\"left_cell\">");
    // Twenty rows plus the text before the first one make 21 pieces, so the forum needs at least
    // 40 members for a full second page.
    ASSERT_EQ(rows.size(), 21u);
    for (size_t i = 1; i < rows.size(); ++i) {
        std::optional<UserRecord> user = sim->FindUser(Between(rows[i], "un=\"", "\""));
        ASSERT_TRUE(user);
        EXPECT_TRUE(user->member);
        EXPECT_EQ(Between(rows[i], "id=\"", "\""), std::to_string(user->id));
    }
    size_t members = sim->Forum().members;
    // Adding 19 before dividing rounds up to whole pages: 40 members give 59 / 20 = 2 and 41 give
    // 60 / 20 = 3.
    EXPECT_EQ(Between(page, "class=\"tbui_total_page\">共", "页"), std::to_string((members + 19) / 20));
    std::string junior = client->Get(path, sim->Account(Role::Junior).Cookie()).body;
    EXPECT_EQ(junior.find("<tr><td class=\"left_cell\">"), std::string::npos);
}

TEST_F(SimWebPagesTest, PageEncodingLineBreaksAndCompressionFollowTheSettings) {
    // This page is fetched before any settings change and serves as the reference for the GBK page
    // below.
    std::string utf8 = client->Get(ForumPath(FORUM)).body;
    EXPECT_NE(utf8.find("\r\n"), std::string::npos);

    FaultSettings gbk;
    gbk.pageEncoding = PageEncoding::Gbk;
    gbk.lineBreak = "\n";
    sim->SetFaults(gbk);
    Reply reply = client->Get(ForumPath(FORUM));
    EXPECT_NE(reply.Header("content-type").find("charset=GBK"), std::string::npos);
    EXPECT_EQ(reply.body.find('\r'), std::string::npos);
    // The two pages differ in their bytes, so the GBK one is converted first; then the titles must
    // agree row by row.
    std::string decoded = GbkToUtf8(reply.body);
    std::vector<std::string> a = ThreadListPieces(utf8), b = ThreadListPieces(decoded);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(Between(a[i], "class=\"j_th_tit \">", "</a>"), Between(b[i], "class=\"j_th_tit \">", "</a>"));

    FaultSettings gzip;
    gzip.gzip = true;
    sim->SetFaults(gzip);
    // Packing takes both the setting and a client that offers gzip. The two later requests each
    // lack one of them, and both must come back unpacked.
    Reply packed = client->Get(ForumPath(FORUM), {}, {{"Accept-Encoding", "gzip, deflate"}});
    EXPECT_EQ(packed.Header("content-encoding"), "gzip");
    ASSERT_GE(packed.body.size(), 2u);
    // 1F 8B opens every gzip stream. The cast matters because 0x8B is negative where char is
    // signed and would then not compare equal.
    EXPECT_EQ(static_cast<unsigned char>(packed.body[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(packed.body[1]), 0x8B);
    EXPECT_EQ(client->Get(ForumPath(FORUM)).Header("content-encoding"), "");
    sim->SetFaults({});
    EXPECT_EQ(client->Get(ForumPath(FORUM), {}, {{"Accept-Encoding", "gzip, deflate"}}).Header("content-encoding"), "");
}

}  // namespace
