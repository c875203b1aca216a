// Every path the service answers, by host role. One port serves all roles;
// the paths of the roles do not overlap.

#include "SimulatorImpl.h"

#include <cctype>

namespace forumsim {

namespace {

// Searching backwards from position 0 can only match at the start, so the rest of a long path is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Accepts /p/ followed by digits only: /p/123 passes, /p/12a does not. The size test is needed
// because the loop would accept a bare /p/, having no character to reject.
bool IsPostPage(const std::string& path) {
    if (!StartsWith(path, "/p/") || path.size() == 3)
        return false;
    // The cast matters for bytes above 127: a negative char passed to isdigit is undefined
    // behaviour.
    for (size_t i = 3; i < path.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(path[i])))
            return false;
    return true;
}

}  // namespace

// Tries whole paths first, then post pages, then prefixes, and the first match wins. The path must
// come without its query string, since whole paths are compared in full.
Route ResolveRoute(const std::string& path) {
    struct Exact {
        const char* path;
        Route route;
    };
    static const Exact EXACT[] = {
        {"/", {Endpoint::Home, "web", "web.home"}},
        {"/f", {Endpoint::Forum, "web", "web.forum"}},
        {"/p/totalComment", {Endpoint::TotalComment, "web", "web.comments"}},
        {"/p/comment", {Endpoint::FloorComments, "web", "web.floor"}},
        {"/f/search/ures", {Endpoint::UserSearch, "web", "web.search"}},
        {"/bawu2/platform/listBawuTeamInfo", {Endpoint::ModeratorList, "web", "web.moderators"}},
        {"/bawu2/platform/listMember", {Endpoint::MemberList, "web", "web.members"}},
        {"/f/commit/thread/delete", {Endpoint::DeleteThread, "web", "mod.deleteThread"}},
        {"/f/commit/post/delete", {Endpoint::DeletePost, "web", "mod.deletePost"}},
        {"/pmc/blockid", {Endpoint::Ban, "web", "mod.ban"}},
        {"/bawu2/platform/addBlack", {Endpoint::Blacklist, "web", "mod.blacklist"}},
        {"/c/f/frs/page", {Endpoint::ClientThreads, "client", "client.frs"}},
        {"/c/f/pb/page", {Endpoint::ClientPosts, "client", "client.pb"}},
        {"/c/f/pb/floor", {Endpoint::ClientFloor, "client", "client.floor"}},
        {"/c/c/bawu/commitprison", {Endpoint::ClientBan, "client", "client.ban"}},
        {"/v2/", {Endpoint::Login, "passport", "passport.login"}},
        {"/v2", {Endpoint::Login, "passport", "passport.login"}},
        {"/center", {Endpoint::Center, "passport", "passport.center"}},
    };
    // A trailing slash counts in this comparison, which is why the login page is listed both as
    // /v2/ and as /v2.
    for (const Exact& e : EXACT)
        if (path == e.path)
            return e.route;
    if (IsPostPage(path))
        return {Endpoint::PostPage, "web", "web.post"};
    struct Prefix {
        const char* prefix;
        Route route;
    };
    // No prefix here begins another, so their order is free; a new one that does must stand before
    // the shorter. Each ends in a slash, so /video alone does not match.
    static const Prefix PREFIXES[] = {
        {"/__sim/", {Endpoint::Control, "control", "control"}},
        {"/sys/portrait/item/", {Endpoint::Portrait, "portrait", "portrait"}},
        {"/tb/editor/images/client/", {Endpoint::Smiley, "static", "static.smiley"}},
        {"/tb/static-pb/img/", {Endpoint::Asset, "asset", "asset.image"}},
        {"/forum/", {Endpoint::Picture, "picture", "picture"}},
        {"/video/", {Endpoint::Video, "web", "web.video"}},
        {"/update/", {Endpoint::Update, "update", "update"}},
    };
    for (const Prefix& p : PREFIXES)
        if (StartsWith(path, p.prefix))
            return p.route;
    // An unmatched path gives a default-constructed Route and no exception, so the caller has to
    // recognise that value.
    return {};
}

}  // namespace forumsim
