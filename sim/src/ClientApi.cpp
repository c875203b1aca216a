/*
 * Answers the client API's three reading requests (a forum's threads, a thread's floors, a floor's
 * sub-posts) from the simulated state, and computes and checks the signature of such requests.
 * Each renderer clamps the paging fields, appends JSON text piece by piece to one string, closes
 * it with AppendTail and wraps it as an Answer whose code and detail summarise the result. The
 * helpers do no nesting checks: whoever opens a brace or bracket must see that it is closed, and
 * the first field of an object must be written without its comma.
 */
#include "ClientApi.h"

#include "ContentFactory.h"
#include "ContentHtml.h"
#include "Encoding.h"
#include "FloorPages.h"
#include "Pictures.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace forumsim {

namespace {

// "key":"value" with the value written as a JSON string.
void Field(std::string& out, const char* key, const std::string& value, bool comma = true) {
    // The first field of an object passes false here; the others rely on the default. The key is
    // written unescaped, so it must be plain text.
    if (comma)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    AppendJsonQuoted(out, value);
}

// Numbers go out as JSON strings: id 42 becomes "id":"42". Signed values are cast by the callers,
// and a negative one would wrap to a huge number.
void Field(std::string& out, const char* key, uint64_t value, bool comma = true) {
    Field(out, key, std::to_string(value), comma);
}

// Ends the answer: the final brace closes the outermost object, which the caller opened, so
// nothing may be appended afterwards. server_time keeps the last five digits of the time
// (1717214400 gives 14400), and logid follows the request number and stays below 4000000000.
void AppendTail(std::string& out, int64_t now, uint64_t seq) {
    out += ",\"error_code\":\"0\",\"server_time\":\"" + std::to_string(now % 100000) + "\",\"time\":" +
           std::to_string(now) + ",\"ctime\":0,\"logid\":" + std::to_string(Mix64(seq) % 4000000000ULL) + "}";
}

// Writes only the object; the caller has to write the key and colon before it.
void AppendAuthor(std::string& out, const UserData& user) {
    out += '{';
    Field(out, "id", user.id, false);
    Field(out, "name", user.name);
    Field(out, "name_show", user.nameShow);
    Field(out, "portrait", user.portrait);
    out += '}';
}

// Writes the pieces as an array of objects. "type" comes first and without a comma, so that each
// case below can add its fields with the default leading comma.
void AppendContent(std::string& out, const std::vector<Piece>& content, const PageContext& ctx) {
    out += '[';
    bool first = true;
    for (const Piece& piece : content) {
        if (!first)
            out += ',';
        first = false;
        out += '{';
        Field(out, "type", std::to_string(static_cast<int>(piece.type)), false);
        switch (piece.type) {
        case PieceType::Text:
            Field(out, "text", piece.text);
            break;
        case PieceType::Link: {
            std::string url = ResolveUrl(ctx.base, piece.text);
            Field(out, "link", url);
            Field(out, "text", url);
            break;
        }
        case PieceType::Smiley:
            Field(out, "text", piece.text);
            Field(out, "c", "表情");
            break;
        case PieceType::Picture: {
            // Picture ids count from 1, so id 1 is pictures[0]. A picture piece must have been
            // given its id before it is rendered, as 0 would index outside the list.
            const PictureData& picture = ctx.st.pictures[piece.number - 1];
            std::string url = PictureUrl(ctx.base, ctx.st.seed, piece.number);
            Field(out, "src", url);
            Field(out, "bsize", std::to_string(picture.width) + "," + std::to_string(picture.height));
            // A figure derived from the dimensions, not the length of the file: 800 by 600 gives
            // 120000.
            Field(out, "size", std::to_string(picture.width * picture.height / 4));
            Field(out, "origin_src", url);
            Field(out, "cdn_src", PictureUrl(ctx.base, ctx.st.seed, piece.number, true));
            Field(out, "big_cdn_src", url);
            break;
        }
        case PieceType::Mention: {
            UserIndex u = ctx.st.UserByName(piece.text);
            Field(out, "text", "@" + piece.text);
            // A mentioned name that belongs to no user is still shown, with uid 0; indexing users
            // with NO_USER must be avoided.
            Field(out, "uid", u == NO_USER ? std::string("0") : std::to_string(ctx.st.users[u].id));
            break;
        }
        case PieceType::Flash:
            Field(out, "text", ResolveUrl(ctx.base, piece.text));
            break;
        case PieceType::Voice:
            Field(out, "during_time", piece.number);
            // The hash is taken from the duration, so voices of equal length share it.
            Field(out, "voice_md5", Md5Hex(std::to_string(piece.number)));
            Field(out, "is_sub", "0");
            break;
        }
        out += '}';
    }
    out += ']';
}

// Writes one entry of the thread list. The thread must have at least its opening post, from which
// the first post id, the abstract and the media are taken.
void AppendClientThread(std::string& out, PageContext& ctx, const ThreadData& thread) {
    const State& st = ctx.st;
    const PostData& first = thread.posts.front();
    out += '{';
    Field(out, "id", thread.id, false);
    // A record picked for the malformed fault loses just its "tid". The JSON around it stays
    // valid, so the other entries of the list can still be read.
    if (!ctx.CutRecord(thread.id))
        Field(out, "tid", thread.id);
    Field(out, "title", thread.title);
    Field(out, "reply_num", thread.ReplyNum());
    // An invented count that grows with the replies: 10 replies give 83 views.
    Field(out, "view_num", thread.ReplyNum() * 7 + 13);
    Field(out, "last_time", ForumTime(thread.lastReplyTime, "%H:%M"));
    Field(out, "last_time_int", static_cast<uint64_t>(thread.lastReplyTime));
    Field(out, "create_time", static_cast<uint64_t>(thread.createTime));
    Field(out, "is_top", thread.top ? "1" : "0");
    Field(out, "is_good", thread.good ? "1" : "0");
    out += ",\"author\":";
    AppendAuthor(out, st.users[thread.Author()]);
    // Without a last replyer the whole key is left out, since NO_USER is no index into users.
    if (thread.lastReplyer != NO_USER) {
        out += ",\"last_replyer\":";
        AppendAuthor(out, st.users[thread.lastReplyer]);
    }
    Field(out, "first_post_id", first.id);
    out += ",\"abstract\":[{\"type\":\"0\",\"text\":";
    // The limit counts code points, not bytes, so Chinese text is not cut inside a character.
    AppendJsonQuoted(out, CodePointPrefix(PlainText(first.content), 60));
    out += "}],\"media\":[";
    bool any = false;
    int pictures = 0;
    for (const Piece& piece : first.content) {
        // At most three pictures are listed, and further ones are skipped. Videos do not count
        // towards the limit: five pictures and one video give four entries. The comma therefore
        // depends on "any", not on the picture count.
        if (piece.type == PieceType::Picture && pictures < 3) {
            ++pictures;
            std::string thumb = PictureUrl(ctx.base, st.seed, piece.number, true);
            std::string big = PictureUrl(ctx.base, st.seed, piece.number);
            out += any ? ",{" : "{";
            Field(out, "type", "3", false);
            Field(out, "small_pic", thumb);
            Field(out, "big_pic", thumb);
            Field(out, "water_pic", big);
            Field(out, "src_pic", big);
            out += '}';
            any = true;
        } else if (piece.type == PieceType::Flash) {
            std::string url = ResolveUrl(ctx.base, piece.text);
            out += any ? ",{" : "{";
            Field(out, "type", "5", false);
            Field(out, "src", url);
            Field(out, "vsrc", url);
            Field(out, "vpic", ctx.base + "/tb/static-pb/img/video_cover.jpg");
            out += '}';
            any = true;
        }
    }
    out += "]}";
}

}  // namespace

// Joins all fields except "sign", sorted by name, as name=value with nothing between them, appends
// the key and takes the MD5. Fields pn=1 and kw=a with key K are hashed as "kw=apn=1K".
std::string ClientSignature(const Request& rq, const std::string& key) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : rq.formBytes)
        if (field.first != "sign")
            fields.push_back(field);
    // The stable sort keeps fields of the same name in the order they were received, which the
    // hash depends on.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [name, value] : fields)
        text += name + "=" + value;
    return Md5Hex(text + key);
}

// Accepts the signature in either letter case by raising it to capitals, so Md5Hex has to return
// capitals for the comparison to hold. A missing or empty "sign" fails, and of several the last
// one counts.
bool ClientSignatureValid(const Request& rq, const std::string& key) {
    std::string given;
    for (const auto& field : rq.formBytes)
        if (field.first == "sign")
            given = field.second;
    std::transform(given.begin(), given.end(), given.begin(), [](unsigned char c) { return std::toupper(c); });
    return !given.empty() && given == ClientSignature(rq, key);
}

// The code is written into the JSON unescaped, so it must be plain text; the message is quoted
// properly. Both are also kept in the Answer.
Answer ClientError(const char* code, const std::string& message) {
    std::string out = "{\"error_code\":\"";
    out += code;
    out += "\",\"error_msg\":";
    AppendJsonQuoted(out, message);
    out += ",\"ctime\":0,\"logid\":0}";
    Answer a = JsonAnswer(std::move(out));
    a.code = code;
    a.detail = message;
    return a;
}

Answer RenderClientThreadList(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    std::string name = rq.Form("kw");
    int f = st.ForumByName(name);
    if (f < 0)
        return ClientError("78", "贴吧不存在");
    const ForumData& forum = st.forums[f];
    int64_t page = std::max<int64_t>(1, ToInt(rq.Form("pn"), 1));
    // A page holds 1 to 100 threads, whatever the client asks for, so the divisions by rn below
    // never meet a zero.
    size_t rn = static_cast<size_t>(std::clamp<int64_t>(ToInt(rq.Form("rn"), 50), 1, 100));
    size_t begin = static_cast<size_t>(page - 1) * rn;
    size_t end = std::min(forum.order.size(), begin + rn);
    // Rounds up, and an empty forum still has one page. With 120 threads and rn 50, page 3 runs
    // from 100 to 120 of 3 pages. Page 5 would begin at 200 with end at 120, so the loop below
    // writes no entry and the client gets an empty list, not an error.
    size_t totalPages = std::max<size_t>(1, (forum.order.size() + rn - 1) / rn);

    std::string out = "{\"forum\":{";
    Field(out, "id", forum.fid, false);
    Field(out, "name", forum.name);
    Field(out, "member_num", forum.members.size());
    Field(out, "thread_num", forum.order.size());
    out += "},\"page\":{";
    Field(out, "page_size", rn, false);
    Field(out, "offset", begin);
    Field(out, "current_page", static_cast<uint64_t>(page));
    Field(out, "total_count", forum.order.size());
    Field(out, "total_page", totalPages);
    Field(out, "has_more", static_cast<uint64_t>(page) < totalPages ? "1" : "0");
    Field(out, "has_prev", page > 1 ? "1" : "0");
    out += "},\"thread_list\":[";
    for (size_t i = begin; i < end; ++i) {
        if (i > begin)
            out += ',';
        AppendClientThread(out, ctx, st.threads[forum.order[i]]);
    }
    out += "],\"user_list\":[]";
    AppendTail(out, ctx.now, ctx.requestSeq);
    Answer a = JsonAnswer(std::move(out));
    a.code = "0";
    // On a page past the end, begin exceeds end, and the unsigned difference would wrap, hence the
    // test.
    a.detail = "pn=" + std::to_string(page) + " threads=" + std::to_string(end > begin ? end - begin : 0);
    return a;
}

// Renders one page of a thread's floors, each with its first few sub-posts. Floors and sub-posts
// name their authors by id only; the users themselves follow in user_list, which is collected
// along the way. A deleted thread is answered like an unknown one.
Answer RenderClientPostPage(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    uint64_t tid = ToUint(rq.Form("kz"));
    int t = st.ThreadById(tid);
    if (t < 0 || st.threads[t].deleted)
        return ClientError("4", "贴子可能已被删除");
    const ThreadData& thread = st.threads[t];
    const ForumData& forum = st.forums[thread.forum];
    int64_t page = std::max<int64_t>(1, ToInt(rq.Form("pn"), 1));
    // The number of sub-posts shown under each floor, 0 to 10; 0 leaves them all out.
    size_t floorRn = static_cast<size_t>(std::clamp<int64_t>(ToInt(rq.Form("floor_rn"), 3), 0, 10));
    uint32_t totalPages = st.TotalPages(thread);
    // Capped before the cast to 32 bits, which would otherwise wrap: page 4294967297 would come
    // back as page 1.
    std::vector<uint32_t> floors = st.PagePosts(thread, static_cast<uint32_t>(std::min<int64_t>(page, UINT32_MAX)));

    std::vector<UserIndex> users;
    std::set<UserIndex> seen;
    // Keeps each user once, in order of first appearance. It must be called for everyone whose
    // author_id is written, or the client could not look that author up in user_list.
    auto note = [&](UserIndex u) {
        if (seen.insert(u).second)
            users.push_back(u);
    };

    std::string out = "{\"forum\":{";
    Field(out, "id", forum.fid, false);
    Field(out, "name", forum.name);
    out += "},\"page\":{";
    Field(out, "offset", static_cast<uint64_t>(page - 1) * State::FLOORS_PER_PAGE, false);
    Field(out, "current_page", static_cast<uint64_t>(page));
    Field(out, "total_page", totalPages);
    Field(out, "has_more", static_cast<uint64_t>(page) < totalPages ? "1" : "0");
    Field(out, "has_prev", page > 1 ? "1" : "0");
    out += "},\"thread\":{";
    Field(out, "id", thread.id, false);
    Field(out, "title", thread.title);
    Field(out, "reply_num", thread.ReplyNum());
    out += ",\"author\":";
    AppendAuthor(out, st.users[thread.Author()]);
    out += "},\"post_list\":[";
    for (size_t i = 0; i < floors.size(); ++i) {
        const PostData& post = thread.posts[floors[i]];
        const UserData& author = st.users[post.author];
        note(post.author);
        if (i)
            out += ',';
        out += '{';
        Field(out, "id", post.id, false);
        Field(out, "title", "");
        Field(out, "floor", post.floor);
        Field(out, "time", static_cast<uint64_t>(post.time));
        out += ",\"content\":";
        AppendContent(out, post.content, ctx);
        Field(out, "author_id", author.id);
        Field(out, "sub_post_number", post.liveSubPosts);
        out += ",\"sub_post_list\":";
        // The field has two shapes: an empty array when there is nothing to show, otherwise an
        // object with the floor's id and an inner sub_post_list. A change here must keep both.
        if (post.liveSubPosts == 0 || floorRn == 0) {
            out += "[]";
        } else {
            out += '{';
            Field(out, "pid", post.id, false);
            out += ",\"sub_post_list\":[";
            size_t shown = 0;
            for (const SubPostData& sub : post.subPosts) {
                // Deleted sub-posts are passed over before the limit is tested, so floor_rn counts
                // live ones. sub_post_number above still gives all live ones, which tells the
                // client that there are more to fetch.
                if (sub.deleted)
                    continue;
                if (shown == floorRn)
                    break;
                note(sub.author);
                out += shown++ ? ",{" : "{";
                Field(out, "id", sub.id, false);
                out += ",\"content\":";
                AppendContent(out, sub.content, ctx);
                Field(out, "time", static_cast<uint64_t>(sub.time));
                Field(out, "author_id", st.users[sub.author].id);
                out += '}';
            }
            out += "]}";
        }
        if (!author.signature.empty()) {
            out += ",\"signature\":{";
            // Derived from the author's id, so an author's floors all carry the same signature id.
            Field(out, "signature_id", Mix64(author.id) % 100000000, false);
            out += ",\"content\":[{\"type\":\"0\",\"text\":";
            AppendJsonQuoted(out, author.signature);
            out += "}]}";
        }
        out += '}';
    }
    out += "],\"user_list\":[";
    for (size_t i = 0; i < users.size(); ++i) {
        const UserData& user = st.users[users[i]];
        if (i)
            out += ',';
        out += '{';
        Field(out, "id", user.id, false);
        Field(out, "name", user.name);
        Field(out, "name_show", user.nameShow);
        Field(out, "portrait", user.portrait);
        // Level 0, that of a user who never posted in the forum, is raised to 1.
        Field(out, "level_id", std::to_string(std::max(1, forum.LevelOf(users[i]))));
        Role role = forum.RoleOf(users[i]);
        Field(out, "is_bawu", role == Role::None ? "0" : "1");
        // The chief moderator is "manager", and every other role, the editors included, is
        // "assist".
        Field(out, "bawu_type", role == Role::Chief ? "manager" : role == Role::None ? "" : "assist");
        out += '}';
    }
    out += ']';
    AppendTail(out, ctx.now, ctx.requestSeq);
    Answer a = JsonAnswer(std::move(out));
    a.code = "0";
    a.detail = "kz=" + std::to_string(tid) + " pn=" + std::to_string(page) + " floors=" + std::to_string(floors.size());
    return a;
}

// Renders one page of the sub-posts of a floor, named by thread id and post id. Unlike the post
// page it writes each author in full inside the sub-post, so there is no user_list to keep in
// step.
Answer RenderClientFloor(PageContext& ctx, const Request& rq) {
    const State& st = ctx.st;
    const int64_t pn = std::max<int64_t>(1, ToInt(rq.Form("pn"), 1));
    const FloorPage page = ReadFloorPage(st, ToUint(rq.Form("kz")), ToUint(rq.Form("pid")), pn);
    // A null thread is the one sign of failure tested here; page.post is used below without a
    // test, so ReadFloorPage must set both or leave thread null.
    if (!page.thread)
        return ClientError("4", "贴子可能已被删除");
    std::string out = "{\"post\":{";
    Field(out, "id", page.post->id, false);
    Field(out, "floor", page.post->floor);
    out += "},\"page\":{";
    Field(out, "current_page", static_cast<uint64_t>(pn), false);
    Field(out, "total_page", page.pages);
    Field(out, "total_count", page.total);
    out += "},\"subpost_list\":[";
    for (size_t i = 0; i < page.subPosts.size(); ++i) {
        const SubPostData& sub = *page.subPosts[i];
        out += i ? ",{" : "{";
        Field(out, "id", sub.id, false);
        out += ",\"content\":";
        AppendContent(out, sub.content, ctx);
        Field(out, "time", static_cast<uint64_t>(sub.time));
        out += ",\"author\":";
        AppendAuthor(out, st.users[sub.author]);
        out += '}';
    }
    out += ']';
    AppendTail(out, ctx.now, ctx.requestSeq);
    Answer a = JsonAnswer(std::move(out));
    a.code = "0";
    a.detail = "pid=" + std::to_string(page.post->id) + " pn=" + std::to_string(pn) +
               " subposts=" + std::to_string(page.subPosts.size());
    return a;
}

}  // namespace forumsim
