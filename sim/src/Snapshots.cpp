/*
 * Turns the simulator's internal state into self-contained records, with user indexes replaced by
 * names and ids. The single-record builders look up one entry by its position in the state's
 * vectors, without checking the range. The two list builders walk all threads, posts and
 * sub-posts, deleted ones included. Deletion is marked per level in the state, so the records
 * combine the marks of an item and of what contains it. Nothing here locks; the caller holds the
 * state lock for the whole call.
 */
#include "Snapshots.h"

#include "ContentFactory.h"
#include "ContentHtml.h"
#include "Pictures.h"

#include <algorithm>

namespace forumsim {

// A negative forum asks for the user alone: level 0 and no membership.
UserRecord MakeUserRecord(const State& st, const std::string& base, UserIndex user, int forum) {
    const UserData& u = st.users[user];
    UserRecord r;
    r.id = u.id;
    r.name = u.name;
    r.nameShow = u.nameShow;
    r.portrait = u.portrait;
    r.signature = u.signature;
    if (u.signaturePicture != 0)
        r.signaturePicture = PictureUrl(base, st.seed, u.signaturePicture);
    r.level = forum >= 0 ? st.forums[forum].LevelOf(user) : 0;
    r.member = forum >= 0 && st.forums[forum].memberSet.count(user) > 0;
    return r;
}

// The role is the one held in the first forum, so at least one forum must exist. The credentials
// are copied in clear.
AccountRecord MakeAccountRecord(const State& st, const AccountData& account) {
    AccountRecord r;
    r.userName = st.users[account.user].name;
    r.userId = st.users[account.user].id;
    r.role = st.forums.front().RoleOf(account.user);
    r.bduss = account.bduss;
    r.stoken = account.stoken;
    r.tbs = account.tbs;
    r.password = account.password;
    return r;
}

// Roles and bans are given by user name, while the blacklist carries user ids.
ForumRecord MakeForumRecord(const State& st, int forum) {
    const ForumData& f = st.forums[forum];
    ForumRecord r;
    r.fid = f.fid;
    r.name = f.name;
    for (const auto& [user, role] : f.roles)
        r.roles.emplace_back(st.users[user].name, role);
    r.members = f.members.size();
    for (UserIndex u : f.blacklist)
        r.blacklist.push_back(st.users[u].id);
    for (const BanData& b : f.bans)
        r.bans.push_back({st.users[b.user].name, st.users[b.user].id, b.days, b.reason, b.time, st.users[b.by].name, b.client ? "client" : "web"});
    // Deleting a thread takes it out of the order, so the order's length is the number of live
    // threads.
    r.liveThreads = f.order.size();
    return r;
}

ThreadRecord MakeThreadRecord(const State& st, uint32_t thread) {
    const ThreadData& t = st.threads[thread];
    ThreadRecord r;
    r.tid = t.id;
    r.fid = st.forums[t.forum].fid;
    r.title = t.title;
    r.author = st.users[t.Author()].name;
    r.authorId = st.users[t.Author()].id;
    r.createTime = t.createTime;
    r.lastReplyTime = t.lastReplyTime;
    // NO_USER is no valid index into users, so it becomes an empty name.
    r.lastReplyer = t.lastReplyer == NO_USER ? std::string() : st.users[t.lastReplyer].name;
    r.replyNum = t.ReplyNum();
    r.totalPages = st.TotalPages(t);
    r.top = t.top;
    r.good = t.good;
    r.deleted = t.deleted;
    r.label = t.label;
    return r;
}

PostRecord MakePostRecord(const State& st, const std::string& base, uint32_t thread, uint32_t post) {
    const ThreadData& t = st.threads[thread];
    const PostData& p = t.posts[post];
    const UserData& author = st.users[p.author];
    PostRecord r;
    r.pid = p.id;
    r.tid = t.id;
    r.floor = p.floor;
    r.author = author.name;
    r.authorId = author.id;
    r.authorNameShow = author.nameShow;
    // Level 0 stands for a user without a level in the forum; an author is shown with at least 1.
    r.level = std::max(1, st.forums[t.forum].LevelOf(p.author));
    r.time = p.time;
    r.content = p.content;
    AppendWebPostBody(r.webHtml, p.content, st, base);
    r.plainText = PlainText(p.content);
    r.liveSubPosts = p.liveSubPosts;
    // Deleting a thread leaves the marks of its posts alone, so the thread's own mark has to be
    // added here.
    r.deleted = p.deleted || t.deleted;
    r.label = p.label;
    return r;
}

SubPostRecord MakeSubPostRecord(const State& st, const std::string& base, uint32_t thread, uint32_t post, uint32_t sub) {
    const ThreadData& t = st.threads[thread];
    const PostData& p = t.posts[post];
    const SubPostData& s = p.subPosts[sub];
    const UserData& author = st.users[s.author];
    SubPostRecord r;
    r.cid = s.id;
    r.pid = p.id;
    r.tid = t.id;
    r.author = author.name;
    r.authorId = author.id;
    r.authorNameShow = author.nameShow;
    r.time = s.time;
    r.content = s.content;
    AppendWebSubPostBody(r.webHtml, s.content, base);
    r.plainText = PlainText(s.content);
    r.deleted = s.deleted || p.deleted || t.deleted;
    r.label = s.label;
    return r;
}

// Lists the true label of each item, with a thread's sub-posts directly after their post. Deleted
// items stay in the list with their mark set.
std::vector<LabeledItem> MakeLabels(const State& st, bool spamOnly) {
    std::vector<LabeledItem> items;
    for (const ThreadData& t : st.threads) {
        for (const PostData& p : t.posts) {
            // The opening post stands for its thread: in thread 500, floor 1 with post id 9001 is
            // listed as thread 500, and floor 2 under its own post id.
            bool opening = p.floor == 1;
            if (!spamOnly || p.label != SpamKind::None)
                items.push_back({opening ? ItemKind::Thread : ItemKind::Post, t.id, opening ? t.id : p.id,
                                 st.users[p.author].name, p.label, t.deleted || p.deleted});
            for (const SubPostData& s : p.subPosts)
                if (!spamOnly || s.label != SpamKind::None)
                    items.push_back({ItemKind::SubPost, t.id, s.id, st.users[s.author].name, s.label,
                                     t.deleted || p.deleted || s.deleted});
        }
    }
    return items;
}

namespace {

// The earlier of two moments, 0 standing for none.
int64_t Earlier(int64_t a, int64_t b) {
    // Without this, 0 would win as the smallest number: 0 and 700 give 700, 500 and 700 give 500,
    // and only 0 and 0 stay 0.
    if (a == 0)
        return b;
    return b == 0 ? a : std::min(a, b);
}

}  // namespace

// Lists spam with the moments it appeared and went; a second moment of 0 means it is still up.
// Spam without an appearance time is left out, as no lifetime can be measured for it.
std::vector<SpamLifetime> MakeLifetimes(const State& st) {
    std::vector<SpamLifetime> items;
    for (const ThreadData& t : st.threads) {
        for (const PostData& p : t.posts) {
            const bool opening = p.floor == 1;
            // An item is gone as soon as anything around it is. A sub-post deleted at 900 in a
            // thread deleted at 500 went at 500.
            const int64_t postGone = Earlier(t.deletedMs, p.deletedMs);
            if (p.label != SpamKind::None && p.appearedMs != 0)
                items.push_back({opening ? ItemKind::Thread : ItemKind::Post, t.id, opening ? t.id : p.id, p.label,
                                 p.appearedMs, postGone});
            for (const SubPostData& s : p.subPosts)
                if (s.label != SpamKind::None && s.appearedMs != 0)
                    items.push_back({ItemKind::SubPost, t.id, s.id, s.label, s.appearedMs, Earlier(postGone, s.deletedMs)});
        }
    }
    return items;
}

}  // namespace forumsim
