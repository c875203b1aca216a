// Life of the simulator: seeding, starting and stopping the server and the
// traffic generator, and the items the traffic generator writes.

#include "SimulatorImpl.h"

#include "ContentFactory.h"
#include "HttpServer.h"
#include "TextGen.h"

#include <algorithm>
#include <stdexcept>

namespace forumsim {

namespace {

constexpr size_t PICTURE_CACHE_BYTES = 64 * 1024 * 1024;
constexpr size_t RECENT_THREADS = 30;

// Bans run out and blacklist entries do not. A ban covers days * 86400 seconds from its start, end
// excluded: one day from second 1000 bars up to 87399 and no longer at 87400. Callers hold the
// state lock, since the lists change with the state.
bool Barred(const State& st, int forum, UserIndex user, int64_t now) {
    const ForumData& f = st.forums[forum];
    for (const BanData& ban : f.bans)
        if (ban.user == user && ban.time + static_cast<int64_t>(ban.days) * 86400 > now)
            return true;
    return std::find(f.blacklist.begin(), f.blacklist.end(), user) != f.blacklist.end();
}

}  // namespace

// The parameter is moved into options first, so the later initializers read options and never
// opts. The two generators start from the same seed mixed with different constants, which keeps
// draws for traffic from shifting the draws for added items.
Simulator::Impl::Impl(SimulatorOptions opts)
    : options(std::move(opts)),
      journal(options.journalCapacity),
      faults(options.seed, options.faults),
      pictures(PICTURE_CACHE_BYTES),
      traffic([this] { ProduceTrafficItem(); }),
      trafficRng(Mix64(options.seed ^ 0x7AFF1C)),
      addRng(Mix64(options.seed ^ 0xADD)) {
    // Runs without the lock, as no server or traffic thread has been started yet.
    population = Seed(state, options);
}

// The server and the traffic generator call back into this object, so both end before its members
// are destroyed.
Simulator::Impl::~Impl() { Stop(); }

// Gives the port actually bound; a second call while running changes nothing and returns that
// port. Starting again after Stop() keeps the state as it was, because seeding belongs to the
// constructor.
int Simulator::Impl::Start() {
    if (m_server)
        return port;
    sleeper.Reset();
    m_server = std::make_unique<HttpServer>([this](Request& rq, bool& held) { return Serve(rq, held); },
                                            options.serverThreads);
    // Binding comes before serving: base must hold the real port before the first page is rendered
    // with it.
    int bound = m_server->Bind(options.port);
    base = std::string("http://") + LOOPBACK + ":" + std::to_string(bound);
    port = bound;
    m_server->Start();
    traffic.Start(options.trafficPerMinute);
    return bound;
}

void Simulator::Impl::Stop() {
    traffic.Stop();
    // Held and delayed answers end first, or the server's workers could not
    // be joined.
    sleeper.Stop();
    // Dropping the server makes Running() false and lets Start() build a new one; a repeated
    // Stop() finds none and skips this.
    if (m_server) {
        m_server->Stop();
        m_server.reset();
    }
}

// A name wins over an id, and with neither an ordinary user is drawn. Unknown names and ids throw
// std::invalid_argument. An author asked for explicitly is not checked for bans. The caller holds
// the state lock.
UserIndex Simulator::Impl::AuthorOrDefault(const std::string& name, uint64_t id, int forum, Random& rng) const {
    if (name.empty() && id != 0) {
        UserIndex u = state.UserById(id);
        if (u == NO_USER)
            throw std::invalid_argument("no user " + std::to_string(id));
        return u;
    }
    if (name.empty()) {
        // Eight draws bound the search when many users are barred; after that any ordinary user is
        // taken, barred or not.
        for (int attempt = 0; attempt < 8; ++attempt) {
            UserIndex u = rng.Pick(population.ordinary);
            if (!Barred(state, forum, u, Now()))
                return u;
        }
        return rng.Pick(population.ordinary);
    }
    UserIndex u = state.UserByName(name);
    if (u == NO_USER)
        throw std::invalid_argument("no user named " + name);
    return u;
}

void Simulator::Impl::JournalTraffic(const char* endpoint, std::string detail) {
    JournalEntry entry;
    entry.seq = journal.NextSeq();
    entry.timeMs = NowMs();
    entry.role = "traffic";
    entry.endpoint = endpoint;
    entry.detail = std::move(detail);
    journal.Add(std::move(entry));
}

// Picks label, author, place and text in that order, writes the item under the exclusive lock and
// journals it after the lock is released.
void Simulator::Impl::ProduceTrafficItem() {
    std::string endpoint;
    std::string detail;
    {
        std::unique_lock lock(stateMutex);
        Random& rng = trafficRng;
        const int forum = 0;
        const int64_t now = Now();
        SpamKind label = rng.Chance(options.trafficSpamShare) ? PickSpamKind(rng, true) : SpamKind::None;
        UserIndex author = NO_USER;
        if (label == SpamKind::None) {
            author = AuthorOrDefault({}, 0, forum, rng);
        } else {
            const std::vector<UserIndex>& pool =
                label == SpamKind::LowLevel ? population.lowSpammers : population.spammers;
            // A barred spammer is never used here: if eight draws find no free one, author stays
            // NO_USER and a new account is made.
            for (int attempt = 0; attempt < 8 && author == NO_USER; ++attempt) {
                UserIndex u = rng.Pick(pool);
                if (!Barred(state, forum, u, now))
                    author = u;
            }
            if (author == NO_USER) {
                // Banned spammers come back with new accounts.
                UserData fresh;
                fresh.name = MakeUserName(rng, state.users.size());
                fresh.nameShow = fresh.name;
                fresh.portrait = "fe" + std::to_string(state.nextUserId);
                author = state.AddUser(std::move(fresh));
                // AddUser has just given every forum a level slot for this index. Level 1 also
                // keeps the new account below the level 4 that linkOk asks for.
                state.forums[forum].levels[author] = 1;
                (label == SpamKind::LowLevel ? population.lowSpammers : population.spammers).push_back(author);
            }
        }
        const ForumData& f = state.forums[forum];
        std::vector<uint32_t> recent;
        // The order has top threads first and the others by last reply, so this collects the 30
        // most recently active ordinary threads. Deleted threads are not in it.
        for (uint32_t t : f.order) {
            if (recent.size() == RECENT_THREADS)
                break;
            if (!state.threads[t].top)
                recent.push_back(t);
        }
        bool linkOk = f.LevelOf(author) >= 4;
        double kind = rng.Unit();
        // One draw decides the form: below 0.15 a thread, below 0.75 a post, otherwise a sub-post.
        // Picture spam never becomes a sub-post, so 0.80 still gives a post; without recent
        // threads a new one is always opened.
        if (recent.empty() || kind < 0.15) {
            uint32_t t = state.AddThread(forum, author, MakeThreadTitle(rng, label),
                                         MakePostBody(rng, label, true, linkOk, state.users), label, now);
            // The Add functions leave this moment unset, and MakeLifetimes passes over spam
            // without it.
            state.threads[t].posts.front().appearedMs = NowMs();
            endpoint = "traffic.thread";
            detail = "tid=" + std::to_string(state.threads[t].id);
        } else if (kind < 0.75 || label == SpamKind::Picture) {
            uint32_t t = rng.Pick(recent);
            uint32_t p = state.AddPost(t, author, MakePostBody(rng, label, false, linkOk, state.users), label, now);
            state.threads[t].posts[p].appearedMs = NowMs();
            endpoint = "traffic.post";
            detail = "tid=" + std::to_string(state.threads[t].id) + " pid=" + std::to_string(state.threads[t].posts[p].id);
        } else {
            uint32_t t = rng.Pick(recent);
            const ThreadData& thread = state.threads[t];
            std::vector<uint32_t> live;
            // Counts down from the newest post, with the decrement inside the test so that the
            // unsigned index stops after 0: three posts give 2, 1, 0. The opening post is only
            // deleted together with its thread, so live gets at least one entry.
            for (uint32_t i = static_cast<uint32_t>(thread.posts.size()); i-- > 0 && live.size() < 10;)
                if (!thread.posts[i].deleted)
                    live.push_back(i);
            uint32_t p = rng.Pick(live);
            state.AddSubPost(t, p, author, MakeSubPostBody(rng, label, state.users), label, now);
            // Looked up after AddSubPost, whose new sub-post is then the last one.
            PostData& post = state.threads[t].posts[p];
            post.subPosts.back().appearedMs = NowMs();
            endpoint = "traffic.subpost";
            detail = "tid=" + std::to_string(state.threads[t].id) + " pid=" + std::to_string(post.id) +
                     " cid=" + std::to_string(post.subPosts.back().id);
        }
        detail += " author=" + state.users[author].name + " label=" + SpamKindName(label);
    }
    JournalTraffic(endpoint.c_str(), std::move(detail));
}

}  // namespace forumsim
