// The way of one request: route, faults, journal, the endpoint under the
// state lock, then encoding and compression of the answer.

#include "BackOffice.h"
#include "ClientApi.h"
#include "Encoding.h"
#include "HttpServer.h"
#include "SimulatorImpl.h"
#include "WebPages.h"

#include <chrono>

namespace forumsim {

namespace {

// Posts and sub-posts are deleted through one route and differ only in a form field. The finer
// name goes to the journal and also decides whether faults apply.
const char* EndpointName(const Route& route, const Request& rq) {
    if (route.endpoint == Endpoint::DeletePost && rq.Form("is_finf") == "1")
        return "mod.deleteSubPost";
    return route.name;
}

// A body that did not parse as a form is journaled by size only, such as "(2048 bytes)"; form
// bodies are kept with their credentials masked.
std::string JournalBody(const Request& rq) {
    if (rq.body.empty())
        return {};
    if (rq.form.empty())
        return "(" + std::to_string(rq.body.size()) + " bytes)";
    return MaskCredentials(rq.body);
}

}  // namespace

// The pointer leads into the state's account list, so the state lock must be held while it is
// fetched and used. With needStoken, a missing or different STOKEN counts as not logged in, even
// if BDUSS is known.
AccountData* LoggedIn(State& st, const Request& rq, bool needStoken) {
    auto bduss = rq.cookies.find("BDUSS");
    if (bduss == rq.cookies.end())
        return nullptr;
    AccountData* account = st.AccountByBduss(bduss->second);
    if (!account || !needStoken)
        return account;
    auto stoken = rq.cookies.find("STOKEN");
    return stoken != rq.cookies.end() && stoken->second == account->stoken ? account : nullptr;
}

// Runs a request through faults, dispatch and encoding, and adds its journal entry at the end. A
// held request sets held and returns an empty answer that is not meant to be sent.
Answer Simulator::Impl::Serve(Request& rq, bool& held) {
    Route route = ResolveRoute(rq.path);
    // Control calls skip sequence numbers, faults and the journal, so steering a test neither
    // shifts its fault pattern nor fills its record.
    if (route.endpoint == Endpoint::Control) {
        Answer a = ServeControl(rq);
        if (a.text)
            a.contentType += "; charset=UTF-8";
        return a;
    }
    // Taken on arrival, while the entry is added on completion: a slow request can have a lower
    // number than entries already in the journal.
    const uint64_t seq = journal.NextSeq();
    // Holding the snapshot keeps one set of settings alive for the whole request, even if the
    // control API replaces them meanwhile; active only borrows from it.
    std::shared_ptr<const FaultSettings> snapshot = faults.Snapshot();
    const FaultSettings& active = *snapshot;
    JournalEntry entry;
    entry.seq = seq;
    entry.timeMs = NowMs();
    entry.role = route.role;
    entry.endpoint = EndpointName(route, rq);
    entry.method = rq.method;
    entry.path = rq.path;
    entry.query = MaskCredentials(rq.rawQuery);
    entry.body = JournalBody(rq);

    const bool faulty = FaultControl::Applies(active, entry.endpoint);
    if (faulty) {
        // Delays are slept before any state lock is taken, so a slow request does not block
        // others. A request may be delayed first and then held as well.
        int delay = faults.DelayMs(active, seq);
        if (delay > 0)
            sleeper.SleepMs(delay);
        if (faults.Unanswered(active, seq)) {
            // Journaled at once, so that a test sees the request while it is held.
            entry.detail = "held without an answer";
            journal.Add(std::move(entry));
            sleeper.SleepMs(active.holdMs);
            held = true;
            return {};
        }
    }

    Answer answer = Dispatch(rq, route, seq, active);
    // The handler's lock is gone by now, and traffic may add users and move the list, so the name
    // is read under a lock of its own.
    if (rq.account) {
        std::shared_lock lock(stateMutex);
        entry.user = state.users[rq.account->user].name;
    }
    // Bodies are UTF-8 until here. Only HTML pages can turn into GBK; other text, such as JSON,
    // stays UTF-8 whatever the page encoding, and answers not marked as text keep their content
    // type.
    if (answer.text) {
        bool gbk = answer.htmlPage && active.pageEncoding == PageEncoding::Gbk;
        if (gbk)
            answer.body = Utf8ToGbk(answer.body);
        answer.contentType += gbk ? "; charset=GBK" : "; charset=UTF-8";
    }
    answer.compress = active.gzip;
    entry.status = answer.status;
    entry.code = answer.code;
    entry.detail = answer.detail;
    journal.Add(std::move(entry));
    return answer;
}

// Takes no lock itself. Endpoints without a case of their own fall to ServeRead, which answers not
// found for those it does not know either.
Answer Simulator::Impl::Dispatch(Request& rq, const Route& route, uint64_t seq, const FaultSettings& active) {
    switch (route.endpoint) {
    case Endpoint::DeleteThread:
    case Endpoint::DeletePost:
    case Endpoint::Ban:
    case Endpoint::Blacklist:
    case Endpoint::ClientBan:
        return ServeModeration(rq, route, active);
    case Endpoint::Portrait:
    case Endpoint::Smiley:
    case Endpoint::Asset:
    case Endpoint::Picture:
    case Endpoint::Video:
        return ServePicture(rq, route);
    case Endpoint::Update:
        return ServeUpdate(rq);
    case Endpoint::Login:
        return ServeLogin(rq);
    case Endpoint::Center:
        return ServeCenter(rq);
    case Endpoint::Unknown:
        return NotFoundAnswer();
    default:
        return ServeRead(rq, route, seq, active);
    }
}

Answer Simulator::Impl::ServeRead(Request& rq, const Route& route, uint64_t seq, const FaultSettings& active) {
    // Shared, so that pages are read side by side while writers wait. It is held to the end
    // because the renderers read the state and rq.account points into it.
    std::shared_lock lock(stateMutex);
    // Reading pages need the BDUSS cookie only; the moderator list is read
    // without a cookie and must not show a login.
    if (route.endpoint != Endpoint::ModeratorList)
        rq.account = LoggedIn(state, rq, false);
    PageContext ctx{state, base, active.lineBreak};
    ctx.viewer = rq.account;
    ctx.requestSeq = seq;
    ctx.now = Now();
    ctx.charset = active.pageEncoding == PageEncoding::Gbk ? "GBK" : "UTF-8";
    // The share is set to zero when the faults do not name this endpoint. The route's name is
    // enough here, since deletions, the one case where EndpointName differs, go to
    // ServeModeration.
    ctx.malformedShare = FaultControl::Applies(active, route.name) ? active.malformedShare : 0.0;
    Answer answer;
    switch (route.endpoint) {
    case Endpoint::Home:
        answer = RenderHomePage(ctx);
        // The forum host's own STOKEN, which the login gave the passport
        // host only: a browser coming from the login gets it on its first
        // visit, as on the service.
        if (rq.account)
            answer.headers.emplace_back("Set-Cookie", "STOKEN=" + rq.account->stoken + "; path=/; httponly");
        break;
    case Endpoint::Forum: answer = RenderForumPage(ctx, rq); break;
    // The thread id follows the first three characters of the path: "/p/4711" leaves "4711".
    case Endpoint::PostPage: answer = RenderPostPage(ctx, rq, ToUint(rq.path.substr(3))); break;
    case Endpoint::TotalComment: answer = RenderTotalComment(ctx, rq); break;
    case Endpoint::FloorComments: answer = RenderFloorComments(ctx, rq); break;
    case Endpoint::UserSearch: answer = RenderUserSearch(ctx, rq); break;
    case Endpoint::ModeratorList: answer = RenderModeratorList(ctx, rq); break;
    case Endpoint::MemberList: answer = RenderMemberList(ctx, rq, options.memberPageSize); break;
    case Endpoint::ClientThreads:
    case Endpoint::ClientPosts:
    case Endpoint::ClientFloor:
        // The signature is checked before anything is rendered; a mismatch returns the client
        // API's own error, not an HTTP page.
        if (!ClientSignatureValid(rq, options.clientSignKey))
            return ClientError("4", "签名校验失败");
        answer = route.endpoint == Endpoint::ClientThreads ? RenderClientThreadList(ctx, rq)
                 : route.endpoint == Endpoint::ClientPosts ? RenderClientPostPage(ctx, rq)
                                                           : RenderClientFloor(ctx, rq);
        break;
    default: return NotFoundAnswer();
    }
    // The renderers count the items they malformed, and Serve copies this detail into the journal,
    // where a test can compare it with what it parsed.
    if (ctx.malformed > 0)
        answer.detail += " malformed=" + std::to_string(ctx.malformed);
    return answer;
}

// The millisecond clock wins over the seconds clock, and the system clock is used when neither is
// set. Division drops the fraction: 1999 ms is second 1.
int64_t Simulator::Impl::Now() const {
    if (options.clockMs)
        return options.clockMs() / 1000;
    if (options.clock)
        return options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Uses the same order of clocks as Now(), so the two agree. With only a seconds clock the result
// moves in steps of 1000.
int64_t Simulator::Impl::NowMs() const {
    if (options.clockMs)
        return options.clockMs();
    if (options.clock)
        return options.clock() * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace forumsim
