// The library API: typed access to the state, the journal, faults, traffic
// and update files. Reads take the shared state lock, changes the exclusive
// one; records are copies.

#include "Encoding.h"
#include "Pictures.h"
#include "ServiceXml.h"
#include "SimulatorImpl.h"
#include "Snapshots.h"
#include "TextGen.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace forumsim {

namespace {

// An empty name means the first forum, so callers may leave the forum out; an unknown name throws.
// It reads the state without locking, so the caller must already hold the state lock.
int ForumIndex(const State& st, const std::string& name) {
    if (name.empty())
        return 0;
    int f = st.ForumByName(name);
    if (f < 0)
        throw std::invalid_argument("no forum named " + name);
    return f;
}

std::vector<Piece> OrText(std::vector<Piece> content, const std::string& text) {
    if (content.empty())
        content.push_back(Piece::MakeText(text));
    return content;
}

}  // namespace

Simulator::Simulator(SimulatorOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {
    // Set only once Impl is complete, so Impl's constructor cannot rely on owner.
    m_impl->owner = this;
}
// Stopping here, before the members are destroyed, means m_impl is still whole while it shuts
// down. This also runs after an explicit Stop(), so Impl::Stop() has to accept a second call.
Simulator::~Simulator() { Stop(); }

int Simulator::Start() { return m_impl->Start(); }
void Simulator::Stop() { m_impl->Stop(); }
bool Simulator::Running() const { return m_impl->Running(); }
int Simulator::Port() const { return m_impl->port; }
std::string Simulator::BaseUrl() const { return m_impl->base; }

std::string Simulator::ServiceXml() const {
    if (m_impl->base.empty())
        throw std::logic_error("the service settings name the port: start the simulator first");
    // Guards the forum name read below. front() needs at least one forum in the state.
    std::shared_lock lock(m_impl->stateMutex);
    return MakeServiceXml(m_impl->Hosts(), m_impl->options.clientSignKey, m_impl->state.forums.front().name);
}

void Simulator::WriteServiceXml(const std::string& path) const {
    // Built before the file is opened, so the exception for a simulator that was not started
    // leaves an existing file untouched.
    std::string xml = ServiceXml();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << xml;
    // A failed open or write leaves the stream in a failed state, and flushing brings out errors
    // on buffered bytes. Without it they would surface in the destructor, which reports nothing.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::vector<AccountRecord> Simulator::Accounts() const {
    std::shared_lock lock(m_impl->stateMutex);
    std::vector<AccountRecord> accounts;
    for (const AccountData& a : m_impl->state.accounts)
        accounts.push_back(MakeAccountRecord(m_impl->state, a));
    return accounts;
}

// Searches the copies made by Accounts(), which takes and releases the state lock itself, so this
// method must not hold it too. If several accounts share the role, the first one is returned.
AccountRecord Simulator::Account(Role role) const {
    for (AccountRecord& a : Accounts())
        if (a.role == role)
            return a;
    throw std::invalid_argument(std::string("no seeded account holds the role ") + RoleName(role));
}

// Lists every user of the simulator, not just those of the forum; the forum only selects the index
// handed to MakeUserRecord.
std::vector<UserRecord> Simulator::Users(const std::string& forum) const {
    std::shared_lock lock(m_impl->stateMutex);
    const State& st = m_impl->state;
    int f = ForumIndex(st, forum);
    std::vector<UserRecord> users;
    users.reserve(st.users.size());
    for (UserIndex u = 0; u < st.users.size(); ++u)
        users.push_back(MakeUserRecord(st, m_impl->base, u, f));
    return users;
}

// The user is looked up before the forum, so an unknown user gives nullopt even with a wrong forum
// name, while a known user with a wrong forum name throws.
std::optional<UserRecord> Simulator::FindUser(const std::string& name, const std::string& forum) const {
    std::shared_lock lock(m_impl->stateMutex);
    const State& st = m_impl->state;
    UserIndex u = st.UserByName(name);
    if (u == NO_USER)
        return std::nullopt;
    return MakeUserRecord(st, m_impl->base, u, ForumIndex(st, forum));
}

ForumRecord Simulator::Forum(const std::string& name) const {
    std::shared_lock lock(m_impl->stateMutex);
    return MakeForumRecord(m_impl->state, ForumIndex(m_impl->state, name));
}

// Live threads come first, in the forum's own order; deleted ones follow in index order when asked
// for.
std::vector<ThreadRecord> Simulator::Threads(const std::string& forum, bool includeDeleted) const {
    std::shared_lock lock(m_impl->stateMutex);
    const State& st = m_impl->state;
    int f = ForumIndex(st, forum);
    std::vector<ThreadRecord> threads;
    for (uint32_t t : st.forums[f].order)
        threads.push_back(MakeThreadRecord(st, t));
    // Scans the threads of all forums, hence the forum test. A deleted thread still present in the
    // forum's order would be listed twice, so deletion has to take it out there.
    if (includeDeleted)
        for (uint32_t t = 0; t < st.threads.size(); ++t)
            if (st.threads[t].deleted && st.threads[t].forum == static_cast<uint32_t>(f))
                threads.push_back(MakeThreadRecord(st, t));
    return threads;
}

// The deleted flag is not tested here, unlike in Posts().
std::optional<ThreadRecord> Simulator::Thread(uint64_t tid) const {
    std::shared_lock lock(m_impl->stateMutex);
    int t = m_impl->state.ThreadById(tid);
    if (t < 0)
        return std::nullopt;
    return MakeThreadRecord(m_impl->state, static_cast<uint32_t>(t));
}

std::vector<PostRecord> Simulator::Posts(uint64_t tid, bool includeDeleted) const {
    std::shared_lock lock(m_impl->stateMutex);
    const State& st = m_impl->state;
    std::vector<PostRecord> posts;
    int t = st.ThreadById(tid);
    if (t < 0)
        return posts;
    const ThreadData& thread = st.threads[t];
    // Deleting a thread hides all its posts, even those whose own flag is not set. The index p
    // counts deleted posts too, because it is the position in the thread's full list.
    for (uint32_t p = 0; p < thread.posts.size(); ++p)
        if (includeDeleted || (!thread.deleted && !thread.posts[p].deleted))
            posts.push_back(MakePostRecord(st, m_impl->base, static_cast<uint32_t>(t), p));
    return posts;
}

// A pid of 0 selects the sub-posts of every post in the thread. An unknown thread or post gives an
// empty list, not an exception.
std::vector<SubPostRecord> Simulator::SubPosts(uint64_t tid, uint64_t pid, bool includeDeleted) const {
    std::shared_lock lock(m_impl->stateMutex);
    const State& st = m_impl->state;
    std::vector<SubPostRecord> subs;
    int t = st.ThreadById(tid);
    if (t < 0)
        return subs;
    const ThreadData& thread = st.threads[t];
    for (uint32_t p = 0; p < thread.posts.size(); ++p) {
        const PostData& post = thread.posts[p];
        if (pid != 0 && post.id != pid)
            continue;
        for (uint32_t s = 0; s < post.subPosts.size(); ++s) {
            // The record is built before filtering because the test uses the record's deleted flag
            // and not the stored one.
            SubPostRecord r = MakeSubPostRecord(st, m_impl->base, static_cast<uint32_t>(t), p, s);
            if (includeDeleted || !r.deleted)
                subs.push_back(std::move(r));
        }
    }
    return subs;
}

std::vector<LabeledItem> Simulator::Labels(bool spamOnly) const {
    std::shared_lock lock(m_impl->stateMutex);
    return MakeLabels(m_impl->state, spamOnly);
}

std::vector<SpamLifetime> Simulator::Lifetimes() const {
    std::shared_lock lock(m_impl->stateMutex);
    return MakeLifetimes(m_impl->state);
}

// Takes no state lock, as it reads nothing from the state. The picture address starts with base,
// so it is complete only once the simulator has been started.
SpamProfile Simulator::Spam() const {
    return {SpamKeywords(), SpamPatterns(), ReferencePictureUrl(m_impl->base), CHAT_GROUP_URL};
}

uint64_t Simulator::AddUser(const NewUser& user) {
    std::unique_lock lock(m_impl->stateMutex);
    State& st = m_impl->state;
    UserData data;
    data.name = user.name;
    data.nameShow = user.nameShow.empty() ? user.name : user.nameShow;
    // The suffix comes from the user count before this user is added: with 205 users, 205 % 100 =
    // 5, so the text 5 is appended in hex. This keeps the keys of two users with the same name
    // apart unless their counts agree modulo 100.
    data.portrait = ToHex(data.name.empty() ? data.nameShow : data.name) + ToHex(std::to_string(st.users.size() % 100));
    UserIndex u = st.AddUser(std::move(data));
    // Levels outside 1 to 18 are pulled to the nearer end: 0 becomes 1 and 25 becomes 18. The
    // result also fits the uint8_t stored below.
    int level = std::clamp(user.level, 1, 18);
    // Both branches concern the first forum only. A non-member gets a level there without joining.
    if (user.member)
        st.Join(0, u, level, m_impl->Now());
    else
        st.forums[0].levels[u] = static_cast<uint8_t>(level);
    // Makes the new user available to the traffic generator as an author.
    m_impl->population.ordinary.push_back(u);
    return st.users[u].id;
}

uint64_t Simulator::AddThread(const NewThread& thread) {
    std::unique_lock lock(m_impl->stateMutex);
    State& st = m_impl->state;
    int f = ForumIndex(st, thread.forum);
    if (thread.title.empty())
        throw std::invalid_argument("a thread needs a title");
    // The forum and title are checked first, so a rejected call leaves addRng and the state
    // unchanged.
    UserIndex author = m_impl->AuthorOrDefault(thread.author, thread.authorId, f, m_impl->addRng);
    uint32_t t = st.AddThread(f, author, thread.title, OrText(thread.content, thread.title), thread.label,
                              thread.time ? thread.time : m_impl->Now());
    // The post's time may be back-dated by the caller, but appearedMs records when the thread
    // really entered the simulator. It is set under the same exclusive lock, so no reader sees the
    // post without it.
    st.threads[t].posts.front().appearedMs = m_impl->NowMs();
    return st.threads[t].id;
}

uint64_t Simulator::AddPost(const NewPost& post) {
    std::unique_lock lock(m_impl->stateMutex);
    State& st = m_impl->state;
    int t = st.ThreadById(post.tid);
    if (t < 0 || st.threads[t].deleted)
        throw std::invalid_argument("no live thread " + std::to_string(post.tid));
    // Unlike a thread, which falls back to its title, a post has no other text to show.
    if (post.content.empty())
        throw std::invalid_argument("a post needs content");
    UserIndex author = m_impl->AuthorOrDefault(post.author, post.authorId, static_cast<int>(st.threads[t].forum), m_impl->addRng);
    uint32_t p = st.AddPost(static_cast<uint32_t>(t), author, post.content, post.label, post.time ? post.time : m_impl->Now());
    st.threads[t].posts[p].appearedMs = m_impl->NowMs();
    return st.threads[t].posts[p].id;
}

uint64_t Simulator::AddSubPost(const NewSubPost& subPost) {
    std::unique_lock lock(m_impl->stateMutex);
    State& st = m_impl->state;
    ItemRef ref;
    int t = st.ThreadById(subPost.tid);
    // The order of the tests matters: t is used as an index only after the negative check, and ref
    // is read only after FindPost has filled it. A ref.sub of 0 or more means the id belongs to a
    // sub-post, which cannot be replied to here, and a post from another thread is refused as
    // well.
    if (t < 0 || st.threads[t].deleted || !st.FindPost(subPost.pid, ref) || ref.sub >= 0 ||
        ref.thread != static_cast<uint32_t>(t) || st.threads[t].posts[ref.post].deleted)
        throw std::invalid_argument("no live post " + std::to_string(subPost.pid) + " in thread " +
                                    std::to_string(subPost.tid));
    if (subPost.content.empty())
        throw std::invalid_argument("a sub-post needs content");
    UserIndex author = m_impl->AuthorOrDefault(subPost.author, subPost.authorId, static_cast<int>(st.threads[t].forum), m_impl->addRng);
    st.AddSubPost(ref.thread, ref.post, author, subPost.content, subPost.label,
                  subPost.time ? subPost.time : m_impl->Now());
    // The new sub-post is the last one, and the exclusive lock keeps another from being appended
    // before its time is set and its id read.
    st.threads[t].posts[ref.post].subPosts.back().appearedMs = m_impl->NowMs();
    return st.threads[t].posts[ref.post].subPosts.back().id;
}

void Simulator::SetRole(const std::string& userName, Role role, const std::string& forum) {
    std::unique_lock lock(m_impl->stateMutex);
    State& st = m_impl->state;
    ForumData& f = st.forums[ForumIndex(st, forum)];
    UserIndex u = st.UserByName(userName);
    if (u == NO_USER)
        throw std::invalid_argument("no user named " + userName);
    // Removing the old entry first leaves the user at most one role per forum, and makes
    // Role::None simply take the role away. Both lookups come before this, so a wrong name changes
    // nothing.
    std::erase_if(f.roles, [u](const auto& r) { return r.first == u; });
    if (role != Role::None)
        f.roles.emplace_back(u, role);
}

std::vector<JournalEntry> Simulator::Journal(uint64_t sinceSeq) const { return m_impl->journal.Since(sinceSeq); }
void Simulator::ResetJournal() { m_impl->journal.Reset(); }
std::map<std::string, uint64_t> Simulator::EndpointCounts() const { return m_impl->journal.Counts(); }

// Returns a copy; editing it has no effect until it is passed to SetFaults().
FaultSettings Simulator::Faults() const { return *m_impl->faults.Snapshot(); }
void Simulator::SetFaults(const FaultSettings& faults) { m_impl->faults.Set(faults); }
double Simulator::TrafficPerMinute() const { return m_impl->traffic.Rate(); }
void Simulator::SetTraffic(double postsPerMinute) { m_impl->traffic.SetRate(postsPerMinute); }

void Simulator::PublishUpdateInfo(const std::string& document, std::optional<std::string> signature) {
    m_impl->updates.Put(UPDATE_INFO_PATH, document);
    // Publishing without a signature removes the earlier one, which would otherwise stay beside a
    // document it was not made for.
    if (signature)
        m_impl->updates.Put(std::string(UPDATE_INFO_PATH) + ".sig", std::move(*signature));
    else
        m_impl->updates.Remove(std::string(UPDATE_INFO_PATH) + ".sig");
}

void Simulator::PublishUpdateFile(const std::string& relativePath, const std::string& bytes) {
    if (relativePath.empty() || relativePath.front() == '/')
        throw std::invalid_argument("update files are published under a relative path");
    // Stored under the path as given; UpdateFileUrl() returns the percent-encoded form of the same
    // path.
    m_impl->updates.Put(UPDATE_FILES_PATH + relativePath, bytes);
}

void Simulator::ClearUpdates() { m_impl->updates.Clear(); }
std::string Simulator::UpdateInfoUrl() const { return m_impl->base + UPDATE_INFO_PATH; }
std::string Simulator::UpdatePackageUrl() const { return m_impl->base + UPDATE_PACKAGE_PATH; }

// Encodes each segment on its own so that the slashes between them survive. For v2/my app.zip, the
// first round encodes v2, adds the slash and moves pos to 3; the second encodes the remaining ten
// characters and sets pos to 14, past the size of 13, which ends the loop.
std::string Simulator::UpdateFileUrl(const std::string& relativePath) const {
    std::string url = m_impl->base + UPDATE_FILES_PATH;
    size_t pos = 0;
    while (pos <= relativePath.size()) {
        size_t slash = relativePath.find('/', pos);
        if (slash == std::string::npos)
            slash = relativePath.size();
        url += PercentEncode(relativePath.substr(pos, slash - pos));
        if (slash < relativePath.size())
            url += '/';
        pos = slash + 1;
    }
    return url;
}

// Drawn from the seed alone, so it needs neither the state lock nor a started simulator.
std::string Simulator::ReferencePicture() const { return DrawReferencePicture(m_impl->options.seed); }

std::string Simulator::Picture(PictureKind kind, uint64_t id) const {
    PictureData picture;
    picture.kind = kind;
    int width = 0;
    int height = 0;
    // The id also serves as the index that selects the size, so the picture depends only on seed,
    // kind and id, and need not exist in a forum.
    DefaultPictureSize(m_impl->options.seed, id, kind, width, height);
    picture.width = static_cast<uint16_t>(width);
    picture.height = static_cast<uint16_t>(height);
    return DrawPicture(m_impl->options.seed, id, picture);
}

// The namespace must be written out, because inside the class the plain name finds this
// one-argument member and hides the free function.
std::string Simulator::ChatGroupUrl(uint64_t id) const { return forumsim::ChatGroupUrl(m_impl->options.seed, id); }

}  // namespace forumsim
