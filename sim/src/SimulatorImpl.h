#pragma once
// The simulator's insides, shared by the files that serve its endpoints.

#include "Exchange.h"
#include "Faults.h"
#include "Journal.h"
#include "Pictures.h"
#include "Random.h"
#include "Seeding.h"
#include "ServiceXml.h"
#include "State.h"
#include "Traffic.h"
#include "UpdateStore.h"

#include <forumsim/Simulator.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace forumsim {

class HttpServer;

// Every host role is this machine's loopback address, so it is also the
// parent domain the login cookie is set for.
inline constexpr const char* LOOPBACK = "127.0.0.1";

// Which endpoint a path names, and under which host role.
enum class Endpoint {
    Home, Forum, PostPage, TotalComment, UserSearch, ModeratorList, MemberList,
    DeleteThread, DeletePost, Ban, Blacklist,
    ClientThreads, ClientPosts, ClientBan,
    Login, Center,
    Portrait, Smiley, Asset, Picture, Video, Update,
    Control, Unknown,
};

struct Route {
    Endpoint endpoint = Endpoint::Unknown;
    const char* role = "web";
    const char* name = "web.unknown";
};

Route ResolveRoute(const std::string& path);

// The account a request's BDUSS cookie names; requests that act on the forum
// also need its STOKEN. Null when there is none.
AccountData* LoggedIn(State& st, const Request& rq, bool needStoken);

class Simulator::Impl {
public:
    explicit Impl(SimulatorOptions options);
    ~Impl();

    int Start();
    void Stop();
    bool Running() const { return m_server != nullptr; }

    // One request from the wire; the server writes the answer back. held:
    // the fault that lets this request go unanswered struck.
    Answer Serve(Request& rq, bool& held);

    int64_t Now() const;    // seconds
    int64_t NowMs() const;  // milliseconds

    // Adding items, under the exclusive lock (taken by the callers).
    UserIndex AuthorOrDefault(const std::string& name, int forum, Random& rng) const;
    void ProduceTrafficItem();
    void JournalTraffic(const char* endpoint, std::string detail);

    SimulatorOptions options;
    mutable std::shared_mutex stateMutex;
    State state;
    Population population;
    forumsim::Journal journal;  // qualified: Simulator::Journal is a member function
    FaultControl faults;
    Sleeper sleeper;  // latency and held answers
    UpdateStore updates;
    PictureCache pictures;
    Traffic traffic;
    Random trafficRng;
    Random addRng;  // authors of items added without one
    std::string base;  // http://127.0.0.1:PORT once started
    // The host roles the service settings name (SimulatorOptions::hostDomain).
    ServiceHosts Hosts() const;
    std::atomic<int> port{0};
    Simulator* owner = nullptr;  // the control API offers the library's operations

private:
    Answer Dispatch(Request& rq, const Route& route, uint64_t seq, const FaultSettings& faults);
    Answer ServeRead(Request& rq, const Route& route, uint64_t seq, const FaultSettings& faults);
    Answer ServeModeration(Request& rq, const Route& route, const FaultSettings& faults);
    Answer ServePicture(const Request& rq, const Route& route);
    Answer ServeUpdate(const Request& rq);
    Answer ServeLogin(const Request& rq);
    Answer ServeCenter(Request& rq);
    Answer ServeControl(Request& rq);

    std::unique_ptr<HttpServer> m_server;
};

}  // namespace forumsim
