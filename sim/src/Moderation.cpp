/*
 * Judges deletions, bans and blacklistings against the state and carries out those that pass. A
 * request first goes through Admit for login, token and forum, then the role and the target are
 * checked, and the state changes only once no refusal is left. The first failing check decides the
 * code, so the order of the checks is part of the answer. Deletions share a rate limit kept in the
 * actor's account: TooFast asks it and TookDeletion charges it, so a refused deletion costs
 * nothing.
 */
#include "Moderation.h"

#include <algorithm>

namespace forumsim {

// The codes are compared as text. A code without a line of its own gets the general failure
// message, and success gives an empty one, so a caller that wants a success text must supply it.
const char* CodeMessage(const std::string& code) {
    if (code == codes::OK) return "";
    if (code == codes::NO_RIGHT) return "权限不足";
    if (code == codes::BAD_TOKEN) return "参数校验失败";
    if (code == codes::USER_UNKNOWN) return "用户不存在";
    if (code == codes::BAD_PARAMETER) return "参数错误";
    if (code == codes::TALL_THREAD) return "高楼不能删";
    if (code == codes::GOOD_THREAD) return "精品贴不能删";
    if (code == codes::DELETED) return "贴子已删";
    if (code == codes::TOO_FAST) return "需要验证码";
    return "操作失败";
}

namespace {

ModerationResult Result(const char* code, std::string detail) { return {code, std::move(detail)}; }

// Wider than the right to ban: a voice editor may delete, but Ban has its own check and turns that
// role away.
bool MayDelete(Role role) { return role == Role::Chief || role == Role::Junior || role == Role::VoiceEditor; }

}  // namespace

// Fills result only when it refuses, so callers return it as it stands on false. The login test
// comes first because the token test reads actor, and so do the callers after a true.
bool Moderator::Admit(uint64_t fid, const std::string& forumName, const std::string& tbs, int& forum,
                      ModerationResult& result) {
    if (!actor) {
        result = Result(codes::NO_RIGHT, "not logged in");
        return false;
    }
    if (tbs != actor->tbs) {
        result = Result(codes::BAD_TOKEN, "tbs does not belong to the login");
        return false;
    }
    // A nonzero id wins and the name is then only compared with it; an empty name skips the
    // comparison. The test for a negative index must stay first, as it guards the access to
    // st.forums.
    forum = fid != 0 ? st.ForumById(fid) : st.ForumByName(forumName);
    if (forum < 0 || (!forumName.empty() && st.forums[forum].name != forumName)) {
        result = Result(codes::BAD_PARAMETER, "unknown forum or forum name and id disagree");
        return false;
    }
    return true;
}

namespace {

// The account's deletions in hand now under the rate limit.
double DeletionsInHand(const AccountData& account, const FaultSettings& limits, int64_t nowMs) {
    // At least 1, since TooFast asks for a whole deletion and a smaller cap could never hold one.
    const double burst = std::max(1, limits.deleteBurst);
    // A negative count stands for a full burst.
    if (account.deletionsInHand < 0)
        return burst;
    // The rate is per minute and the time in milliseconds: at 30 a minute, 4000 ms bring 2
    // deletions. A clock that went back brings none.
    const double gained = static_cast<double>(std::max<int64_t>(0, nowMs - account.deletionsAtMs)) *
                          limits.deleteRatePerMinute / 60000.0;
    return std::min(burst, account.deletionsInHand + gained);
}

}  // namespace

// Two limits, each switched off by 0: a least gap between deletions, and a rate with a burst.
// Reads actor, so Admit must have passed.
bool Moderator::TooFast() const {
    if (limits.minDeleteIntervalMs > 0 && actor->lastDeleteMs != 0 && nowMs - actor->lastDeleteMs < limits.minDeleteIntervalMs)
        return true;
    // A part of a deletion is not enough: at 30 a minute, an account with nothing in hand waits
    // 2000 ms.
    return limits.deleteRatePerMinute > 0 && DeletionsInHand(*actor, limits, nowMs) < 1.0;
}

// To be called only after TooFast said no at the same nowMs. Then at least 1 is in hand under the
// rate limit, and the count left cannot go below 0, which would read as a full burst.
void Moderator::TookDeletion() {
    actor->lastDeleteMs = nowMs;
    if (limits.deleteRatePerMinute > 0) {
        // Worked out before deletionsAtMs moves, because the gain is counted from the old time.
        actor->deletionsInHand = DeletionsInHand(*actor, limits, nowMs) - 1.0;
        actor->deletionsAtMs = nowMs;
    }
}

// Callers have checked the role and that the thread is not deleted yet. A thread both good and
// tall is refused as good.
ModerationResult Moderator::DeleteWholeThread(uint32_t thread) {
    const ThreadData& t = st.threads[thread];
    if (t.good)
        return Result(codes::GOOD_THREAD, "good thread " + std::to_string(t.id));
    // Only more replies than the limit count as tall: with a limit of 100, a thread of 100 replies
    // can still go. A limit of 0 turns the check off.
    if (tallThreadLimit > 0 && t.ReplyNum() > tallThreadLimit)
        return Result(codes::TALL_THREAD, "tall thread " + std::to_string(t.id));
    if (TooFast())
        return Result(codes::TOO_FAST, "deleting too fast");
    st.DeleteThread(thread);
    st.threads[thread].deletedMs = nowMs;
    TookDeletion();
    return Result(codes::OK, "deleted thread " + std::to_string(t.id));
}

ModerationResult Moderator::DeleteThread(uint64_t fid, const std::string& forumName, uint64_t tid, const std::string& tbs) {
    ModerationResult result;
    int forum = -1;
    if (!Admit(fid, forumName, tbs, forum, result))
        return result;
    if (!MayDelete(st.forums[forum].RoleOf(actor->user)))
        return Result(codes::NO_RIGHT, "not a moderator of the forum");
    int t = st.ThreadById(tid);
    // A thread of another forum is answered like a missing one, so a role in one forum gives no
    // hold on the threads of another.
    if (t < 0 || st.threads[t].forum != static_cast<uint32_t>(forum))
        return Result(codes::BAD_PARAMETER, "no thread " + std::to_string(tid) + " in the forum");
    if (st.threads[t].deleted)
        return Result(codes::DELETED, "thread " + std::to_string(tid) + " already deleted");
    return DeleteWholeThread(static_cast<uint32_t>(t));
}

ModerationResult Moderator::DeletePost(uint64_t fid, const std::string& forumName, uint64_t tid, uint64_t pid,
                                       bool isSubPost, const std::string& tbs) {
    ModerationResult result;
    int forum = -1;
    if (!Admit(fid, forumName, tbs, forum, result))
        return result;
    if (!MayDelete(st.forums[forum].RoleOf(actor->user)))
        return Result(codes::NO_RIGHT, "not a moderator of the forum");
    ItemRef ref;
    int t = st.ThreadById(tid);
    // The order matters: t is tested before it is an index, and ref is read only after FindPost
    // succeeded. A negative ref.sub means a post, so the id of a sub-post sent without isSubPost
    // is refused.
    if (t < 0 || st.threads[t].forum != static_cast<uint32_t>(forum) || !st.FindPost(pid, ref) ||
        ref.thread != static_cast<uint32_t>(t) || (ref.sub >= 0) != isSubPost)
        return Result(codes::BAD_PARAMETER, std::string("no ") + (isSubPost ? "sub-post " : "post ") +
                                                std::to_string(pid) + " in thread " + std::to_string(tid));
    ThreadData& thread = st.threads[ref.thread];
    PostData& post = thread.posts[ref.post];
    // An item also counts as deleted when the post or thread around it is.
    bool gone = thread.deleted || post.deleted || (isSubPost && post.subPosts[static_cast<size_t>(ref.sub)].deleted);
    if (gone)
        return Result(codes::DELETED, std::to_string(pid) + " already deleted");
    // The first floor stands for the thread, so deleting it takes the whole thread and meets the
    // good and tall checks.
    if (!isSubPost && post.floor == 1)
        return DeleteWholeThread(ref.thread);
    if (TooFast())
        return Result(codes::TOO_FAST, "deleting too fast");
    if (isSubPost) {
        st.DeleteSubPost(ref.thread, ref.post, static_cast<uint32_t>(ref.sub));
        post.subPosts[static_cast<size_t>(ref.sub)].deletedMs = nowMs;
    } else {
        st.DeletePost(ref.thread, ref.post);
        post.deletedMs = nowMs;
    }
    TookDeletion();
    return Result(codes::OK, std::string("deleted ") + (isSubPost ? "sub-post " : "post ") + std::to_string(pid));
}

// Finds the user by name or through the post, then asks for a tie to the forum: the named post,
// membership or a visible item.
ModerationResult Moderator::Ban(uint64_t fid, const std::string& forumName, const std::string& tbs,
                                const std::string& userName, uint64_t pid, int days, const std::string& reason,
                                bool client) {
    ModerationResult result;
    int forum = -1;
    if (!Admit(fid, forumName, tbs, forum, result))
        return result;
    ForumData& f = st.forums[forum];
    Role role = f.RoleOf(actor->user);
    if (role != Role::Chief && role != Role::Junior)
        return Result(codes::NO_RIGHT, "not allowed to ban");
    if (days != 1 && days != 3 && days != 10)
        return Result(codes::BAD_PARAMETER, "ban length " + std::to_string(days));
    // Comes after the length check: a junior moderator asking for 5 days gets BAD_PARAMETER, for
    // 10 days NO_RIGHT.
    if (days == 10 && role != Role::Chief)
        return Result(codes::NO_RIGHT, "only the chief moderator bans for 10 days");
    UserIndex user = st.UserByName(userName);
    // An account without a user name is banned through a post of its own:
    // the form names the post and leaves the name empty. With neither there
    // is no one to ban.
    if (userName.empty() && pid != 0) {
        ItemRef ref;
        if (st.FindPost(pid, ref) && st.threads[ref.thread].forum == static_cast<uint32_t>(forum)) {
            const PostData& post = st.threads[ref.thread].posts[ref.post];
            user = ref.sub < 0 ? post.author : post.subPosts[static_cast<size_t>(ref.sub)].author;
        }
        if (user == NO_USER)
            return Result(codes::USER_UNKNOWN, "post " + std::to_string(pid) + " is not in the forum");
    }
    if (user == NO_USER)
        return Result(codes::USER_UNKNOWN, "no user " + userName);
    // Decides when both a name and a post are given; a user taken from the post above passes it.
    if (pid != 0) {
        // The post named must be the user's, in this forum, deleted or not.
        ItemRef ref;
        bool his = st.FindPost(pid, ref) && st.threads[ref.thread].forum == static_cast<uint32_t>(forum);
        if (his) {
            const PostData& post = st.threads[ref.thread].posts[ref.post];
            his = (ref.sub < 0 ? post.author : post.subPosts[static_cast<size_t>(ref.sub)].author) == user;
        }
        if (!his)
            return Result(codes::USER_UNKNOWN, "post " + std::to_string(pid) + " is not by " + userName);
    } else {
        // By name alone the service finds only members and users with posts
        // still to be seen in the forum.
        bool seen = f.memberSet.count(user) > 0;
        for (const ItemRef& ref : st.userItems[user]) {
            if (seen)
                break;
            const ThreadData& thread = st.threads[ref.thread];
            const PostData& post = thread.posts[ref.post];
            seen = thread.forum == static_cast<uint32_t>(forum) && !thread.deleted && !post.deleted &&
                   (ref.sub < 0 || !post.subPosts[static_cast<size_t>(ref.sub)].deleted);
        }
        if (!seen)
            return Result(codes::USER_UNKNOWN, userName + " is not to be found in the forum");
    }
    // One ban per user and forum. A new one replaces the old whole: 3 days after 1 day leaves a
    // single ban of 3 days, counted from now.
    auto it = std::find_if(f.bans.begin(), f.bans.end(), [&](const BanData& b) { return b.user == user; });
    BanData ban{user, days, reason, now, actor->user, client};
    if (it != f.bans.end())
        *it = ban;
    else
        f.bans.push_back(ban);
    return Result(codes::OK, "banned " + userName + " for " + std::to_string(days) + " days");
}

ModerationResult Moderator::Blacklist(const std::string& forumName, const std::string& tbs, uint64_t userId) {
    ModerationResult result;
    int forum = -1;
    // With id 0, Admit finds the forum by its name.
    if (!Admit(0, forumName, tbs, forum, result))
        return result;
    ForumData& f = st.forums[forum];
    if (f.RoleOf(actor->user) != Role::Chief)
        return Result(codes::NO_RIGHT, "only the chief moderator blacklists");
    UserIndex user = st.UserById(userId);
    if (user == NO_USER)
        return Result(codes::USER_UNKNOWN, "no user id " + std::to_string(userId));
    // Blacklisting a user twice succeeds both times but leaves one entry.
    if (std::find(f.blacklist.begin(), f.blacklist.end(), user) == f.blacklist.end())
        f.blacklist.push_back(user);
    // A blacklisted user no longer follows the forum.
    if (f.memberSet.erase(user))
        f.members.erase(std::find_if(f.members.begin(), f.members.end(),
                                     [user](const MemberData& m) { return m.user == user; }));
    return Result(codes::OK, "blacklisted " + st.users[user].name);
}

}  // namespace forumsim
