#pragma once
// The simulated service's whole state, kept compact: text as UTF-8, users
// and threads referred to by index, pages rendered from it on demand. The
// state does not lock itself; the server holds a reader/writer lock around
// every use (shared for answers, exclusive for changes).

#include <forumsim/Records.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace forumsim {

using UserIndex = uint32_t;
constexpr UserIndex NO_USER = UINT32_MAX;

struct UserData {
    uint64_t id = 0;
    std::string name;
    std::string nameShow;
    std::string portrait;
    std::string signature;
    uint64_t signaturePicture = 0;  // picture id, 0: none
};

struct AccountData {
    UserIndex user = NO_USER;
    std::string bduss;
    std::string stoken;
    std::string tbs;
    std::string password;
    int64_t lastDeleteMs = 0;  // 0: never deleted anything
    // Deletions in hand under the rate limit, as of deletionsAtMs; a
    // negative count: a full hand (nothing deleted under the limit yet).
    double deletionsInHand = -1.0;
    int64_t deletionsAtMs = 0;
};

// appearedMs and deletedMs: the moments an item added after the seeding was
// added and deleted through moderation (0: not known), for the time spam
// stayed up.
struct SubPostData {
    uint64_t id = 0;
    UserIndex author = NO_USER;
    int64_t time = 0;
    std::vector<Piece> content;
    SpamKind label = SpamKind::None;
    bool deleted = false;
    int64_t appearedMs = 0;
    int64_t deletedMs = 0;
};

struct PostData {
    uint64_t id = 0;
    UserIndex author = NO_USER;
    uint32_t floor = 0;
    int64_t time = 0;
    std::vector<Piece> content;
    std::vector<SubPostData> subPosts;
    uint32_t liveSubPosts = 0;
    SpamKind label = SpamKind::None;
    bool deleted = false;
    int64_t appearedMs = 0;
    int64_t deletedMs = 0;
};

struct ThreadData {
    uint64_t id = 0;
    uint32_t forum = 0;
    std::string title;
    std::vector<PostData> posts;  // in floor order, deleted ones kept
    uint32_t livePosts = 0;
    uint32_t liveSubPosts = 0;
    int64_t createTime = 0;
    int64_t lastReplyTime = 0;
    UserIndex lastReplyer = NO_USER;
    uint32_t nextFloor = 1;
    bool top = false;
    bool good = false;
    bool deleted = false;
    SpamKind label = SpamKind::None;
    int64_t deletedMs = 0;  // the opening post holds when it appeared

    UserIndex Author() const { return posts.empty() ? NO_USER : posts.front().author; }
    uint32_t ReplyNum() const { return (livePosts > 0 ? livePosts - 1 : 0) + liveSubPosts; }
};

struct MemberData {
    UserIndex user = NO_USER;
    int64_t joinTime = 0;
};

struct BanData {
    UserIndex user = NO_USER;
    int days = 0;
    std::string reason;
    int64_t time = 0;
    UserIndex by = NO_USER;
    bool client = false;
};

struct ForumData {
    uint64_t fid = 0;
    std::string name;
    // Live threads in list order: top threads, then newest reply first.
    std::vector<uint32_t> order;
    std::vector<std::pair<UserIndex, Role>> roles;
    std::vector<MemberData> members;  // newest follower first
    std::unordered_set<UserIndex> memberSet;
    std::vector<UserIndex> blacklist;
    std::vector<BanData> bans;
    std::vector<uint8_t> levels;  // per user; 0: never posted or followed here

    Role RoleOf(UserIndex user) const;
    int LevelOf(UserIndex user) const { return user < levels.size() ? levels[user] : 0; }
};

struct PictureData {
    PictureKind kind = PictureKind::Ordinary;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Where one post or sub-post lives: thread index, post index, sub-post
// index (-1 for the post itself).
struct ItemRef {
    uint32_t thread = 0;
    uint32_t post = 0;
    int32_t sub = -1;
};

class State {
public:
    uint64_t seed = 0;
    std::vector<UserData> users;
    std::vector<AccountData> accounts;
    std::vector<ForumData> forums;
    std::vector<ThreadData> threads;
    std::vector<PictureData> pictures;  // id = index + 1
    std::vector<std::vector<ItemRef>> userItems;  // per user, in posting order
    uint64_t nextTid = 0;
    uint64_t nextPostId = 0;  // posts and sub-posts share one sequence, as on the service
    uint64_t nextUserId = 0;

    // Lookups; return nullptr / NO_USER / -1 when absent.
    UserIndex UserByName(const std::string& name) const;
    UserIndex UserById(uint64_t id) const;
    UserIndex UserByPortrait(const std::string& portrait) const;
    const AccountData* AccountByBduss(const std::string& bduss) const;
    AccountData* AccountByBduss(const std::string& bduss);
    int ForumByName(const std::string& name) const;
    int ForumById(uint64_t fid) const;
    int ThreadById(uint64_t tid) const;
    bool FindPost(uint64_t pid, ItemRef& ref) const;  // posts and sub-posts

    UserIndex AddUser(UserData user);
    void AddAccount(AccountData account);
    int AddForum(uint64_t fid, const std::string& name);
    uint64_t AddPicture(PictureKind kind, int width, int height);
    // Makes the user a follower of the forum (newest first) with a level.
    void Join(int forum, UserIndex user, int level, int64_t time);

    // Adding items. Picture pieces without a picture id get a new picture.
    // The author gets level 1 in the forum when he has none.
    uint32_t AddThread(int forum, UserIndex author, std::string title, std::vector<Piece> content, SpamKind label,
                       int64_t time);
    uint32_t AddPost(uint32_t thread, UserIndex author, std::vector<Piece> content, SpamKind label, int64_t time);
    void AddSubPost(uint32_t thread, uint32_t post, UserIndex author, std::vector<Piece> content, SpamKind label,
                    int64_t time);
    void SetTop(uint32_t thread, bool top, bool good);
    // Seeding adds many items out of time order: the thread lists are put in
    // order once at the end instead of after every item.
    void BeginBulk();
    void EndBulk();

    // Deleting. Deleting floor 1 deletes the thread, as on the service.
    void DeleteThread(uint32_t thread);
    void DeletePost(uint32_t thread, uint32_t post);
    void DeleteSubPost(uint32_t thread, uint32_t post, uint32_t sub);

    // Live floors of a thread and the floors of one post page (30 a page).
    static constexpr uint32_t FLOORS_PER_PAGE = 30;
    uint32_t TotalPages(const ThreadData& thread) const;
    std::vector<uint32_t> PagePosts(const ThreadData& thread, uint32_t page) const;

private:
    void Touch(uint32_t thread);  // a new reply: move the thread up the list
    void RemoveFromOrder(uint32_t thread);
    void RecountLastReplyer(ThreadData& thread);
    void PreparePieces(std::vector<Piece>& content);
    void EnsureLevel(int forum, UserIndex user);
    // The next id of the one sequence posts and sub-posts share.
    uint64_t TakePostId();
    // A new post on the next floor of thread, not yet stored in it.
    PostData NewPost(ThreadData& thread, UserIndex author, std::vector<Piece> content, SpamKind label, int64_t time);

    std::unordered_map<std::string, UserIndex> m_userByName;
    std::unordered_map<uint64_t, UserIndex> m_userById;
    std::unordered_map<std::string, UserIndex> m_userByPortrait;
    std::unordered_map<std::string, size_t> m_accountByBduss;
    std::unordered_map<uint64_t, uint32_t> m_threadById;
    std::unordered_map<uint64_t, ItemRef> m_postById;
    bool m_bulk = false;
};

}  // namespace forumsim
