/*
 * Holds the forum's users, accounts, threads and posts in vectors and changes them through a few
 * operations. Items refer to each other by position, and deletion only sets a mark, so positions
 * stay valid; separate maps lead from public ids to them. Each forum also keeps a list order with
 * its live threads, top ones first and the others by last reply, which Touch restores after a
 * change. Between BeginBulk and EndBulk that upkeep is put off and done once by sorting. There is
 * no locking here: callers hold the lock.
 */
#include "State.h"

#include "Pictures.h"

#include "Random.h"

#include <algorithm>
#include <stdexcept>

namespace forumsim {

Role ForumData::RoleOf(UserIndex user) const {
    for (const auto& [u, role] : roles)
        if (u == user)
            return role;
    return Role::None;
}

UserIndex State::UserByName(const std::string& name) const {
    auto it = m_userByName.find(name);
    return it == m_userByName.end() ? NO_USER : it->second;
}

UserIndex State::UserById(uint64_t id) const {
    auto it = m_userById.find(id);
    return it == m_userById.end() ? NO_USER : it->second;
}

UserIndex State::UserByPortrait(const std::string& portrait) const {
    auto it = m_userByPortrait.find(portrait);
    return it == m_userByPortrait.end() ? NO_USER : it->second;
}

// The pointer leads into accounts, so adding an account may invalidate it.
const AccountData* State::AccountByBduss(const std::string& bduss) const {
    auto it = m_accountByBduss.find(bduss);
    return it == m_accountByBduss.end() ? nullptr : &accounts[it->second];
}

AccountData* State::AccountByBduss(const std::string& bduss) {
    auto it = m_accountByBduss.find(bduss);
    return it == m_accountByBduss.end() ? nullptr : &accounts[it->second];
}

int State::ForumByName(const std::string& name) const {
    for (size_t i = 0; i < forums.size(); ++i)
        if (forums[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int State::ForumById(uint64_t fid) const {
    for (size_t i = 0; i < forums.size(); ++i)
        if (forums[i].fid == fid)
            return static_cast<int>(i);
    return -1;
}

int State::ThreadById(uint64_t tid) const {
    auto it = m_threadById.find(tid);
    return it == m_threadById.end() ? -1 : static_cast<int>(it->second);
}

// Finds posts and sub-posts alike, as both take ids from one sequence. ref is left untouched when
// nothing is found.
bool State::FindPost(uint64_t pid, ItemRef& ref) const {
    auto it = m_postById.find(pid);
    if (it == m_postById.end())
        return false;
    ref = it->second;
    return true;
}

// Throws before anything is changed if the name is taken. An id of 0 asks for the next free
// number; another id is used as given.
UserIndex State::AddUser(UserData user) {
    // An account without a user name has a display name; no name ever
    // finds it, as no name finds it at the service.
    if (user.name.empty() ? user.nameShow.empty() : m_userByName.count(user.name) != 0)
        throw std::invalid_argument("user name taken, or neither a name nor a display name: " + user.name);
    if (user.id == 0)
        user.id = nextUserId++;
    // The index is the user's position in users, userItems and every forum's levels. The three
    // must grow together, or later lookups by index would go out of range.
    auto index = static_cast<UserIndex>(users.size());
    if (!user.name.empty())
        m_userByName.emplace(user.name, index);
    m_userById.emplace(user.id, index);
    m_userByPortrait.emplace(user.portrait, index);
    users.push_back(std::move(user));
    userItems.emplace_back();
    for (auto& forum : forums)
        forum.levels.resize(users.size(), 0);
    return index;
}

void State::AddAccount(AccountData account) {
    m_accountByBduss.emplace(account.bduss, accounts.size());
    accounts.push_back(std::move(account));
}

int State::AddForum(uint64_t fid, const std::string& name) {
    ForumData forum;
    forum.fid = fid;
    forum.name = name;
    // Users may exist before the forum, so each gets a slot at level 0.
    forum.levels.resize(users.size(), 0);
    forums.push_back(std::move(forum));
    return static_cast<int>(forums.size() - 1);
}

// The number is the position plus one: the first picture gets 1, which leaves 0 to mean no
// picture.
uint64_t State::AddPicture(PictureKind kind, int width, int height) {
    pictures.push_back({kind, static_cast<uint16_t>(width), static_cast<uint16_t>(height)});
    return pictures.size();
}

// A level is only ever raised: joining with 3 at level 5 leaves 5. Someone who is already a member
// keeps the first join time.
void State::Join(int forum, UserIndex user, int level, int64_t time) {
    ForumData& f = forums[forum];
    if (level > 0)
        f.levels[user] = static_cast<uint8_t>(std::max<int>(f.levels[user], level));
    if (!f.memberSet.insert(user).second)
        return;
    // Members are listed newest first. In bulk they are appended and sorted by EndBulk, which
    // avoids shifting the whole list for every user.
    if (m_bulk)
        f.members.push_back(MemberData{user, time});
    else
        f.members.insert(f.members.begin(), MemberData{user, time});
}

// Writing in a forum gives a user at least level 1 there, without making them a member.
void State::EnsureLevel(int forum, UserIndex user) {
    uint8_t& level = forums[forum].levels[user];
    if (level == 0)
        level = 1;
}

// Gives every picture without a number a new entry in the state. The default size is asked for
// with the seed and the count so far, so the same additions in the same order ask for the same
// sizes. It must run before the content is moved into a post.
void State::PreparePieces(std::vector<Piece>& content) {
    for (Piece& piece : content) {
        if (piece.type != PieceType::Picture || piece.number != 0)
            continue;
        int width = 0;
        int height = 0;
        DefaultPictureSize(seed, pictures.size(), piece.picture, width, height);
        piece.number = AddPicture(piece.picture, width, height);
    }
}

// Steps by 1 to 29, derived from the last id: ids have gaps like those of a busy service, always
// rise, and repeat exactly from run to run.
uint64_t State::TakePostId() {
    nextPostId += 1 + Mix64(nextPostId) % 29;
    return nextPostId;
}

// Floor numbers only count up, so the floor of a deleted post is not given out again.
PostData State::NewPost(ThreadData& thread, UserIndex author, std::vector<Piece> content, SpamKind label,
                        int64_t time) {
    PostData post;
    post.id = TakePostId();
    post.author = author;
    post.floor = thread.nextFloor++;
    post.time = time;
    post.content = std::move(content);
    post.label = label;
    return post;
}

uint32_t State::AddThread(int forum, UserIndex author, std::string title, std::vector<Piece> content, SpamKind label,
                          int64_t time) {
    PreparePieces(content);
    EnsureLevel(forum, author);
    ThreadData thread;
    nextTid += 1 + Mix64(nextTid) % 37;
    thread.id = nextTid;
    thread.forum = static_cast<uint32_t>(forum);
    thread.title = std::move(title);
    thread.createTime = time;
    thread.lastReplyTime = time;
    thread.lastReplyer = author;
    thread.label = label;
    thread.livePosts = 1;
    thread.posts.push_back(NewPost(thread, author, std::move(content), label, time));

    auto index = static_cast<uint32_t>(threads.size());
    m_threadById.emplace(thread.id, index);
    m_postById.emplace(thread.posts.front().id, ItemRef{index, 0, -1});
    userItems[author].push_back(ItemRef{index, 0, -1});
    // The thread must be in the vector before Touch looks it up by index. Growing the vector may
    // move all threads, so references to a ThreadData do not outlast this call.
    threads.push_back(std::move(thread));
    ForumData& f = forums[forum];
    // Touch does nothing in bulk mode, so the thread is entered here first; otherwise Touch moves
    // it from the end to its place.
    f.order.push_back(index);
    Touch(index);
    return index;
}

uint32_t State::AddPost(uint32_t thread, UserIndex author, std::vector<Piece> content, SpamKind label, int64_t time) {
    PreparePieces(content);
    ThreadData& t = threads[thread];
    EnsureLevel(static_cast<int>(t.forum), author);
    PostData post = NewPost(t, author, std::move(content), label, time);
    auto index = static_cast<uint32_t>(t.posts.size());
    m_postById.emplace(post.id, ItemRef{thread, index, -1});
    userItems[author].push_back(ItemRef{thread, index, -1});
    t.posts.push_back(std::move(post));
    ++t.livePosts;
    // Seeded replies may arrive out of time order; an older one must not take over the last reply.
    // On equal times the later addition wins.
    if (time >= t.lastReplyTime) {
        t.lastReplyTime = time;
        t.lastReplyer = author;
    }
    Touch(thread);
    return index;
}

void State::AddSubPost(uint32_t thread, uint32_t post, UserIndex author, std::vector<Piece> content, SpamKind label,
                       int64_t time) {
    PreparePieces(content);
    ThreadData& t = threads[thread];
    EnsureLevel(static_cast<int>(t.forum), author);
    PostData& p = t.posts[post];
    SubPostData sub;
    sub.id = TakePostId();
    sub.author = author;
    sub.time = time;
    sub.content = std::move(content);
    sub.label = label;
    auto index = static_cast<int32_t>(p.subPosts.size());
    m_postById.emplace(sub.id, ItemRef{thread, post, index});
    userItems[author].push_back(ItemRef{thread, post, index});
    p.subPosts.push_back(std::move(sub));
    ++p.liveSubPosts;
    // The thread counts only sub-posts under live posts. DeletePost takes a post's whole count off
    // at once, and adding to it afterwards would leave the total too high.
    if (!p.deleted)
        ++t.liveSubPosts;
    if (time >= t.lastReplyTime) {
        t.lastReplyTime = time;
        t.lastReplyer = author;
    }
    Touch(thread);
}

// Removed and appended again even if it was top already, so the thread last made top comes last
// among the top ones. For a deleted thread only the marks change.
void State::SetTop(uint32_t thread, bool top, bool good) {
    ThreadData& t = threads[thread];
    t.top = top;
    t.good = good;
    if (!t.deleted) {
        RemoveFromOrder(thread);
        forums[t.forum].order.push_back(thread);
        Touch(thread);
    }
}

void State::BeginBulk() { m_bulk = true; }

// Brings the lists to the order that Join and Touch keep outside bulk mode, so the sorting rules
// here and in Touch must stay the same.
void State::EndBulk() {
    m_bulk = false;
    for (ForumData& forum : forums) {
        // Stable, so members with equal join times keep the order they were added in.
        std::stable_sort(forum.members.begin(), forum.members.end(),
                         [](const MemberData& a, const MemberData& b) { return a.joinTime > b.joinTime; });
        std::stable_sort(forum.order.begin(), forum.order.end(), [this](uint32_t a, uint32_t b) {
            const ThreadData& x = threads[a];
            const ThreadData& y = threads[b];
            if (x.top != y.top)
                return x.top;
            // Two top threads compare as equal both ways, and the stable sort then leaves them as
            // they stand.
            if (x.top)
                return false;  // top threads keep the order they were made top in
            if (x.lastReplyTime != y.lastReplyTime)
                return x.lastReplyTime > y.lastReplyTime;
            return x.id > y.id;
        });
    }
}

// Takes the thread out and puts it back where it belongs. With last replies at 300, 200 and 100, a
// reply at 250 to the last thread puts it second. The search is linear in the forum's threads,
// hence the bulk mode for seeding.
void State::Touch(uint32_t thread) {
    const ThreadData& t = threads[thread];
    if (t.deleted || m_bulk)
        return;
    std::vector<uint32_t>& order = forums[t.forum].order;
    auto it = std::find(order.begin(), order.end(), thread);
    if (it != order.end())
        order.erase(it);
    // Top threads stay in front in the order they were made top; every other
    // thread is placed by its last reply, newest first (seeded threads may
    // arrive out of time order).
    auto pos = order.begin();
    while (pos != order.end() && threads[*pos].top)
        ++pos;
    if (t.top) {
        order.insert(pos, thread);
        return;
    }
    // On equal times the higher thread id goes first, as in EndBulk.
    while (pos != order.end() && (threads[*pos].lastReplyTime > t.lastReplyTime ||
                                  (threads[*pos].lastReplyTime == t.lastReplyTime && threads[*pos].id > t.id)))
        ++pos;
    order.insert(pos, thread);
}

void State::RemoveFromOrder(uint32_t thread) {
    std::vector<uint32_t>& order = forums[threads[thread].forum].order;
    auto it = std::find(order.begin(), order.end(), thread);
    if (it != order.end())
        order.erase(it);
}

// Finds the author of the newest live item, the opening post included; on equal times the one met
// later wins. Only the author is renewed: lastReplyTime stays, and with it the thread's place in
// the list.
void State::RecountLastReplyer(ThreadData& t) {
    int64_t newest = INT64_MIN;
    UserIndex who = NO_USER;
    for (const PostData& p : t.posts) {
        if (p.deleted)
            continue;
        if (p.time >= newest) {
            newest = p.time;
            who = p.author;
        }
        for (const SubPostData& s : p.subPosts)
            if (!s.deleted && s.time >= newest) {
                newest = s.time;
                who = s.author;
            }
    }
    t.lastReplyer = who;
}

// The posts keep their own marks and counts, so a reader must check the thread's mark as well.
// Deleting twice has no effect.
void State::DeleteThread(uint32_t thread) {
    ThreadData& t = threads[thread];
    if (t.deleted)
        return;
    t.deleted = true;
    RemoveFromOrder(thread);
}

void State::DeletePost(uint32_t thread, uint32_t post) {
    ThreadData& t = threads[thread];
    PostData& p = t.posts[post];
    if (p.deleted)
        return;
    // Without its opening post a thread cannot stand, so the whole thread goes. The post's own
    // mark stays unset.
    if (p.floor == 1) {
        DeleteThread(thread);
        return;
    }
    p.deleted = true;
    --t.livePosts;
    // Its live sub-posts vanish with the post though they are not marked themselves; DeleteSubPost
    // relies on this and leaves the thread's count alone under a deleted post.
    t.liveSubPosts -= p.liveSubPosts;
    RecountLastReplyer(t);
}

void State::DeleteSubPost(uint32_t thread, uint32_t post, uint32_t sub) {
    ThreadData& t = threads[thread];
    PostData& p = t.posts[post];
    SubPostData& s = p.subPosts[sub];
    if (s.deleted)
        return;
    s.deleted = true;
    --p.liveSubPosts;
    if (!p.deleted) {
        --t.liveSubPosts;
        RecountLastReplyer(t);
    }
}

// Rounds up: with 30 floors to a page, 30 live posts would give 59 / 30 = 1 page and 31 would give
// 60 / 30 = 2. An empty thread still has one page.
uint32_t State::TotalPages(const ThreadData& thread) const {
    return std::max<uint32_t>(1, (thread.livePosts + FLOORS_PER_PAGE - 1) / FLOORS_PER_PAGE);
}

// Pages count from 1; page 0 and pages past the end are empty. The result holds positions in
// thread.posts, not floor numbers.
std::vector<uint32_t> State::PagePosts(const ThreadData& thread, uint32_t page) const {
    std::vector<uint32_t> result;
    if (page == 0)
        return result;
    // Only live posts use up the skip, so later posts move forward when an earlier one is deleted,
    // in line with TotalPages. The 64-bit product keeps a very large page number from wrapping
    // round to an early page.
    uint64_t skip = static_cast<uint64_t>(page - 1) * FLOORS_PER_PAGE;
    for (uint32_t i = 0; i < thread.posts.size() && result.size() < FLOORS_PER_PAGE; ++i) {
        if (thread.posts[i].deleted)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        result.push_back(i);
    }
    return result;
}

}  // namespace forumsim
