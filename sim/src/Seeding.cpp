/*
 * Fills a State with forums, users, accounts, roles and threads, and returns the seeded users
 * grouped by how they behave. One generator is drawn on in a fixed sequence, so adding, removing
 * or reordering a draw changes what is generated after it. The steps build on each other: users
 * need the forums to get a level in each, roles pick from the ordinary users, and threads take
 * their first author from the roles. Times are counted back from seedTime, not from the real
 * clock.
 */
#include "Seeding.h"

#include "ContentFactory.h"
#include "Encoding.h"
#include "Random.h"
#include "TextGen.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace forumsim {

namespace {

constexpr int64_t DAY = 86400;
// Applied to one item at a time by MaybeSpam, so the share actually reached varies around this
// value.
constexpr double SPAM_SHARE = 0.06;

std::string Token(Random& rng, size_t length, std::string_view alphabet) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out += alphabet[rng.Below(alphabet.size())];
    return out;
}

std::string PortraitKey(Random& rng, const std::string& name) {
    // As the service writes them: a few hex digits around the hex of the name.
    return ToHex(Token(rng, 2, "0123456789abcdef")) + ToHex(name) + ToHex(Token(rng, 2, "0123456789abcdef"));
}

// The signature text and the signature picture are drawn independently, so a user may have either,
// both or neither.
UserIndex MakeUser(State& st, Random& rng, const std::string& name, const std::string& nameShow) {
    UserData user;
    user.name = name;
    user.nameShow = nameShow;
    user.portrait = PortraitKey(rng, name);
    if (rng.Chance(0.4))
        user.signature = MakeSignature(rng);
    // The local user is moved away here, so later changes must go through st.users[index].
    UserIndex index = st.AddUser(std::move(user));
    if (rng.Chance(0.25))
        st.users[index].signaturePicture = st.AddPicture(PictureKind::Ordinary, 360, 80);
    return index;
}

// Tokens and password come from the generator, so the same seed and seedTime give the same login.
// The password alphabet leaves out I, O, l, o, 0 and 1, which are easily confused.
void MakeAccount(State& st, Random& rng, UserIndex user, int64_t seedTime) {
    AccountData account;
    account.user = user;
    account.bduss = Token(rng, 192, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-~");
    account.stoken = Token(rng, 64, "0123456789abcdef");
    account.tbs = Token(rng, 16, "0123456789abcdef") + std::to_string(seedTime);
    account.password = Token(rng, 12, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    st.AddAccount(std::move(account));
}

// Each step up has a chance of 0.78, so about 22% stay at level 1, about 17% stop at 2, and the
// climb ends at 18.
int OrdinaryLevel(Random& rng) {
    int level = 1;
    while (level < 18 && rng.Chance(0.78))
        ++level;
    return level;
}

// Times of n replies after start, in order, before end.
std::vector<int64_t> ReplyTimes(Random& rng, int64_t start, int64_t end, int n) {
    std::vector<int64_t> times;
    times.reserve(static_cast<size_t>(n));
    // With start 100 and end 103 the draw is 0 or 1, giving 101 or 102. The max keeps the argument
    // of Below above zero when the gap is tiny.
    for (int i = 0; i < n; ++i)
        times.push_back(start + 1 + static_cast<int64_t>(rng.Below(static_cast<uint64_t>(std::max<int64_t>(1, end - start - 1)))));
    std::sort(times.begin(), times.end());
    return times;
}

// About 75% of threads get 0 to 6 replies, 22% get 7 to 40 and 3% get 41 to 150.
int ReplyCount(Random& rng) {
    double r = rng.Unit();
    if (r < 0.75)
        return static_cast<int>(rng.Between(0, 6));
    if (r < 0.97)
        return static_cast<int>(rng.Between(7, 40));
    return static_cast<int>(rng.Between(41, 150));
}

// Built for a single Run. It holds references to the state and the options, so both must outlive
// it.
class Seeder {
public:
    Seeder(State& st, const SimulatorOptions& options)
        : m_st(st), m_options(options), m_rng(Mix64(options.seed ^ 0x5EED)) {}

    Population Run() {
        m_st.seed = m_options.seed;
        // The starting ids are drawn before anything is added to the state.
        m_st.nextUserId = 600000000 + m_rng.Below(900000000);
        m_st.nextTid = 7000000000ULL + m_rng.Below(1000000000);
        m_st.nextPostId = 130000000000ULL + m_rng.Below(10000000000ULL);
        MakeForums();
        MakeUsers();
        MakeRoles();
        m_st.BeginBulk();
        for (size_t f = 0; f < m_options.forums.size(); ++f)
            MakeThreads(static_cast<int>(f), m_options.forums[f].threads);
        m_st.EndBulk();
        return m_population;
    }

private:
    void MakeForums() {
        std::set<uint64_t> used;
        for (const ForumSpec& spec : m_options.forums) {
            // A negative index means that the name is not yet known. Forums are added as the loop
            // goes, so a repeated name is caught at its second appearance.
            if (spec.name.empty() || m_st.ForumByName(spec.name) >= 0)
                throw std::invalid_argument("forum names must be distinct and not empty");
            uint64_t fid;
            // Draws again until insert reports a new value, so no two forums share a fid. The
            // range is 10000 to 9009999.
            do
                fid = 10000 + m_rng.Below(9000000);
            while (!used.insert(fid).second);
            m_st.AddForum(fid, spec.name);
        }
    }

    void MakeUsers() {
        // The order is a contract: specialLevels runs parallel to it, and MakeRoles and
        // MakeThreads reach these users by their position in m_special.
        const char* special[] = {CHIEF_ACCOUNT, JUNIOR_ACCOUNT, VOICE_ACCOUNT, PICTURE_ACCOUNT, ORDINARY_ACCOUNT};
        const int specialLevels[] = {15, 12, 9, 8, 6};
        for (size_t i = 0; i < std::size(special); ++i) {
            UserIndex u = MakeUser(m_st, m_rng, special[i], special[i]);
            MakeAccount(m_st, m_rng, u, m_options.seedTime);
            m_special.push_back(u);
            for (size_t f = 0; f < m_st.forums.size(); ++f)
                m_st.Join(static_cast<int>(f), u, specialLevels[i], JoinTime());
        }
        int threads = 0;
        for (const ForumSpec& spec : m_options.forums)
            threads += std::max(0, spec.threads);
        // Half the threads plus 150, kept within 200 to 60000: 1000 threads give 650 users, 40
        // threads give 170, raised to 200. Negative thread counts were taken as 0 above.
        size_t count = static_cast<size_t>(std::clamp(threads / 2 + 150, 200, 60000));
        size_t spammers = count / 10;
        for (size_t i = 0; i < count; ++i) {
            std::string name = MakeUserName(m_rng, i);
            // The last tenth are spammers. With at least 200 users there are 20 or more, so all
            // three population lists have members, which Pick needs because it divides by the list
            // size.
            bool spammer = i >= count - spammers;
            UserIndex u = MakeUser(m_st, m_rng, name, spammer ? name : MakeNickname(m_rng, name));
            // Every third index among the spammers is a low-level one: of users 180 to 199 that is
            // 180, 183 and so on to 198, seven in all.
            bool low = spammer && (i % 3 == 0);
            if (!spammer)
                m_population.ordinary.push_back(u);
            else if (low)
                m_population.lowSpammers.push_back(u);
            else
                m_population.spammers.push_back(u);
            for (size_t f = 0; f < m_st.forums.size(); ++f) {
                // Spammers stay at levels 1 to 3, below the 4 that AllowsLinks asks for. A user
                // who does not join still gets the level stored below.
                int level = !spammer ? OrdinaryLevel(m_rng) : low ? 1 : static_cast<int>(m_rng.Between(1, 3));
                if (m_rng.Chance(spammer ? 0.5 : 0.85))
                    m_st.Join(static_cast<int>(f), u, level, JoinTime());
                else
                    m_st.forums[f].levels[u] = static_cast<uint8_t>(level);
            }
        }
    }

    void MakeRoles() {
        ForumData& first = m_st.forums.front();
        // Assigns the whole list, so it must run before the loop that appends to it. The first
        // forum alone gets the account holders as moderators; the fifth special user has no role.
        first.roles = {{m_special[0], Role::Chief},  {m_special[1], Role::Junior},
                       {m_special[2], Role::VoiceEditor}, {m_special[3], Role::PictureEditor}};
        // Every forum also has moderators without an account here, so that
        // the moderator list is never just the accounts.
        for (ForumData& forum : m_st.forums) {
            forum.roles.emplace_back(m_rng.Pick(m_population.ordinary), Role::Chief);
            forum.roles.emplace_back(m_rng.Pick(m_population.ordinary), Role::Junior);
        }
    }

    int64_t JoinTime() { return m_options.seedTime - static_cast<int64_t>(m_rng.Below(365 * DAY)); }

    UserIndex OrdinaryAuthor() { return m_rng.Pick(m_population.ordinary); }

    UserIndex SpamAuthor(SpamKind kind) {
        return kind == SpamKind::LowLevel ? m_rng.Pick(m_population.lowSpammers) : m_rng.Pick(m_population.spammers);
    }

    // Sub-posts pass false, so that PickSpamKind is told not to choose picture spam for them.
    SpamKind MaybeSpam(bool allowPicture) {
        return m_rng.Chance(SPAM_SHARE) ? PickSpamKind(m_rng, allowPicture) : SpamKind::None;
    }

    bool AllowsLinks(int forum, UserIndex author) const { return m_st.forums[forum].LevelOf(author) >= 4; }

    void MakeThreads(int forum, int count) {
        if (count <= 0)
            return;
        const int64_t end = m_options.seedTime;
        // The first role in the list is a chief in each forum, because MakeRoles adds the chief
        // before the junior.
        UserIndex chief = m_st.forums[forum].roles.front().first;
        if (forum == 0)
            chief = m_special[0];
        // The two notices come out of the requested count, so 10 threads mean 2 notices and 8
        // drawn ones. A forum with a single thread gets no notice. At 200 and 120 days they are
        // older than any drawn thread.
        if (count >= 2) {
            uint32_t rules = m_st.AddThread(forum, chief, "【公告】" + m_st.forums[forum].name + "吧规（试行）",
                                            {Piece::MakeText("请大家文明发言，广告贴一律删除封号。")}, SpamKind::None,
                                            end - 200 * DAY);
            m_st.SetTop(rules, true, true);
            uint32_t recruit = m_st.AddThread(forum, chief, "吧务招募", {Piece::MakeText("欢迎有责任心的吧友报名。")},
                                              SpamKind::None, end - 120 * DAY);
            m_st.SetTop(recruit, true, false);
            count -= 2;
        }
        for (int k = 0; k < count; ++k) {
            // Between one hour and 30 days before seedTime, which leaves room for replies.
            int64_t created = end - static_cast<int64_t>(m_rng.Between(3600, 30 * DAY));
            SpamKind label = MaybeSpam(true);
            UserIndex author = label == SpamKind::None ? OrdinaryAuthor() : SpamAuthor(label);
            uint32_t t = m_st.AddThread(forum, author, MakeThreadTitle(m_rng, label),
                                        MakePostBody(m_rng, label, true, AllowsLinks(forum, author), m_st.users),
                                        label, created);
            // One thread in a large forum gets 1000 replies. With 300 requested, count is now 298,
            // so it is the one at k = 99.
            if (k == count / 3 && count >= 200)
                MakeReplies(forum, t, 1000);
            else
                MakeReplies(forum, t, ReplyCount(m_rng));
        }
    }

    void MakeReplies(int forum, uint32_t thread, int replies) {
        const int64_t end = m_options.seedTime;
        for (int64_t time : ReplyTimes(m_rng, m_st.threads[thread].createTime, end, replies)) {
            SpamKind label = MaybeSpam(true);
            UserIndex author = label == SpamKind::None ? OrdinaryAuthor() : SpamAuthor(label);
            uint32_t post = m_st.AddPost(thread, author,
                                         MakePostBody(m_rng, label, false, AllowsLinks(forum, author), m_st.users),
                                         label, time);
            // About 30% of replies get 1 to 12 sub-posts, timed from the reply's own time onwards.
            if (!m_rng.Chance(0.3))
                continue;
            int subs = static_cast<int>(m_rng.Between(1, 12));
            for (int64_t subTime : ReplyTimes(m_rng, time, end, subs)) {
                SpamKind subLabel = MaybeSpam(false);
                UserIndex subAuthor = subLabel == SpamKind::None ? OrdinaryAuthor() : SpamAuthor(subLabel);
                m_st.AddSubPost(thread, post, subAuthor, MakeSubPostBody(m_rng, subLabel, m_st.users), subLabel,
                                subTime);
            }
        }
        // The opening post of some threads gets sub-posts too.
        if (m_rng.Chance(0.2))
            m_st.AddSubPost(thread, 0, OrdinaryAuthor(), MakeSubPostBody(m_rng, SpamKind::None, m_st.users),
                            SpamKind::None, std::min(end - 1, m_st.threads[thread].createTime + 60));
    }

    State& m_st;
    const SimulatorOptions& m_options;
    Random m_rng;
    Population m_population;
    std::vector<UserIndex> m_special;
};

}  // namespace

// The check comes first because MakeRoles takes the front of the forum list. The state is filled
// in place, so an exception thrown during Run leaves it partly filled.
Population Seed(State& state, const SimulatorOptions& options) {
    if (options.forums.empty())
        throw std::invalid_argument("at least one forum is needed");
    return Seeder(state, options).Run();
}

}  // namespace forumsim
