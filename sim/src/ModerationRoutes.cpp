// The moderation forms of the web host and the client ban, answered in the
// JSON each of them uses: "no" (deletions), "errno" (ban and blacklist),
// "error_code" as a string (client).

#include "ClientApi.h"
#include "Encoding.h"
#include "Moderation.h"
#include "SimulatorImpl.h"

namespace forumsim {

namespace {

// Takes an optional minus and at least one digit: "-1" passes, while "-", "+1" and the empty
// string do not.
bool IsInteger(const std::string& s) {
    size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    if (s.size() == start)
        return false;
    for (size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Numbers go into the JSON bare, anything else as a quoted string, because a forced code need not
// be a number and a bare word would break the JSON.
std::string CodeValue(const std::string& code) {
    if (IsInteger(code))
        return code;
    std::string quoted;
    AppendJsonQuoted(quoted, code);
    return quoted;
}

// The detail stays out of the body and travels only in the Answer; the code goes into both.
Answer WebAnswer(const std::string& code, const std::string& detail, bool deletion) {
    std::string body;
    if (deletion) {
        body = "{\"no\":" + CodeValue(code) + ",\"err_code\":" + CodeValue(code) + ",\"error\":";
        AppendJsonQuoted(body, CodeMessage(code));
        body += ",\"data\":{\"mute_flag\":0}}";
    } else {
        body = "{\"errno\":" + CodeValue(code) + ",\"errmsg\":";
        // CodeMessage is empty for success, so the success text of bans and blacklistings is put
        // in here.
        AppendJsonQuoted(body, code == "0" ? std::string("成功") : std::string(CodeMessage(code)));
        body += "}";
    }
    Answer a = JsonAnswer(std::move(body));
    a.code = code;
    a.detail = detail;
    return a;
}

// Unlike the web answers, the code is quoted even when it is a number. The user name comes from
// the request, hence the quoting function for it too.
Answer ClientAnswer(const std::string& code, const std::string& detail, const std::string& user, int64_t now) {
    std::string body = "{\"un\":";
    AppendJsonQuoted(body, user);
    body += ",\"error_code\":";
    AppendJsonQuoted(body, code);
    body += ",\"error_msg\":";
    AppendJsonQuoted(body, CodeMessage(code));
    body += ",\"time\":" + std::to_string(now) + ",\"ctime\":0}";
    Answer a = JsonAnswer(std::move(body));
    a.code = code;
    a.detail = detail;
    return a;
}

}  // namespace

// Checks the method and, for the client, the signature, then finds the login, lets a forced code
// cut in, and otherwise hands the form fields to Moderator.
Answer Simulator::Impl::ServeModeration(Request& rq, const Route& route, const FaultSettings& active) {
    if (rq.method != "POST")
        return NotFoundAnswer();
    const bool client = route.endpoint == Endpoint::ClientBan;
    const bool deletion = route.endpoint == Endpoint::DeleteThread || route.endpoint == Endpoint::DeletePost;
    // Needs only the request and the key from the options, so it runs before the lock is taken.
    if (client && !ClientSignatureValid(rq, options.clientSignKey))
        return ClientError("4", "签名校验失败");

    // Exclusive, because Moderator changes the state, and held to the end, because rq.account
    // points to an account that a deletion charges.
    std::unique_lock lock(stateMutex);
    // Web forms carry the login as cookies; the client ban names it in its
    // BDUSS field.
    rq.account = client ? state.AccountByBduss(rq.Form("BDUSS")) : LoggedIn(state, rq, true);
    // Comes after the login lookup, so rq.account is set for a forced answer too, and before
    // Moderator, so such an answer changes nothing in the forum.
    std::string forced = faults.TakeForcedCode();
    if (!forced.empty())
        return client ? ClientAnswer(forced, "forced code", rq.Form("un"), Now()) : WebAnswer(forced, "forced code", deletion);

    // The clock is read once here, so the rate check, its charge and the deletion time of one
    // request agree. The values follow the order of Moderator's members.
    Moderator moderator{state, rq.account, Now(), NowMs(), active, options.tallThreadLimit};
    const uint64_t fid = ToUint(rq.Form("fid"));
    ModerationResult result;
    switch (route.endpoint) {
    case Endpoint::DeleteThread:
        result = moderator.DeleteThread(fid, rq.Form("kw"), ToUint(rq.Form("tid")), rq.Form("tbs"));
        break;
    case Endpoint::DeletePost:
        result = moderator.DeletePost(fid, rq.Form("kw"), ToUint(rq.Form("tid")), ToUint(rq.Form("pid")),
                                      rq.Form("is_finf") == "1", rq.Form("tbs"));
        break;
    case Endpoint::Ban: {
        std::string reason = rq.Form("reason");
        // This form passes no forum name, so Admit goes by fid without comparing names.
        result = moderator.Ban(fid, {}, rq.Form("tbs"), rq.Form("user_name[]"), ToUint(rq.Form("pid[]")),
                               static_cast<int>(ToInt(rq.Form("day"))), reason, false);
        break;
    }
    case Endpoint::Blacklist:
        result = moderator.Blacklist(rq.Form("word"), rq.Form("tbs"), ToUint(rq.Form("user_id")));
        break;
    case Endpoint::ClientBan:
        // The client names no post, so pid is 0 and the user must be a member or have something
        // visible in the forum. The ban carries no reason and is marked as the client's.
        result = rq.Form("ntn") != "banid"
                     ? ModerationResult{codes::BAD_PARAMETER, "ntn is not banid"}
                     : moderator.Ban(fid, rq.Form("word"), rq.Form("tbs"), rq.Form("un"), 0,
                                     static_cast<int>(ToInt(rq.Form("day"))), "", true);
        break;
    default:
        return NotFoundAnswer();
    }
    return client ? ClientAnswer(result.code, result.detail, rq.Form("un"), Now())
                  : WebAnswer(result.code, result.detail, deletion);
}

}  // namespace forumsim
