// The passport host: a login form for the seeded accounts that sets BDUSS
// (for the parent domain) and STOKEN, both HTTP-only, then sends the browser
// to the account centre.

#include "Encoding.h"
#include "SimulatorImpl.h"

namespace forumsim {

namespace {

// The form posts back to the login path, where ServeLogin tells showing it from submitting it by
// the method.
std::string LoginForm(const std::string& error) {
    std::string out =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title>登录百度帐号</title>\n</head>\n<body>\n"
        "<form id=\"login\" method=\"post\" action=\"/v2/?login\">\n";
    if (!error.empty())
        out += "<p class=\"error\">" + error + "</p>\n";
    out += "<label>用户名 <input type=\"text\" name=\"username\" id=\"username\"></label>\n"
           "<label>密码 <input type=\"password\" name=\"password\" id=\"password\"></label>\n"
           "<button type=\"submit\" id=\"submit\">登录</button>\n</form>\n</body>\n</html>\n";
    return out;
}

}  // namespace

// An unknown name, a user without an account and a wrong password all get the same message; the
// journal detail names the login tried.
Answer Simulator::Impl::ServeLogin(const Request& rq) {
    if (rq.method != "POST") {
        Answer a = HtmlAnswer(LoginForm({}));
        a.htmlPage = false;
        return a;
    }
    std::string name = rq.Form("username");
    // Shared, as a login changes nothing in the state. It must last until the cookies are written,
    // because account points into state.accounts.
    std::shared_lock lock(stateMutex);
    UserIndex user = state.UserByName(name);
    const AccountData* account = nullptr;
    // Not every user need have an account. The NO_USER test keeps an unknown name from matching an
    // entry that has no user either.
    for (const AccountData& a : state.accounts)
        if (a.user == user && user != NO_USER)
            account = &a;
    if (!account || rq.Form("password") != account->password) {
        Answer a = HtmlAnswer(LoginForm("用户名或密码有误，请重新输入"));
        a.htmlPage = false;
        a.code = "4";
        a.detail = "login refused for " + name;
        return a;
    }
    Answer a = RedirectAnswer("/center");
    // BDUSS has an end date and a domain, so it outlives the browser session and reaches the hosts
    // under the parent domain. STOKEN has neither: it lasts for the session and goes back to this
    // host alone.
    a.headers.emplace_back("Set-Cookie", "BDUSS=" + account->bduss +
                                             "; expires=Thu, 01-Jan-2099 00:00:00 GMT; path=/; domain=" + Hosts().parentDomain +
                                             "; httponly");
    a.headers.emplace_back("Set-Cookie", "STOKEN=" + account->stoken + "; path=/; httponly");
    a.code = "0";
    a.detail = "logged in " + name;
    return a;
}

// The account is also stored in rq for the caller. Without a login the browser is sent back to the
// form.
Answer Simulator::Impl::ServeCenter(Request& rq) {
    std::shared_lock lock(stateMutex);
    const AccountData* account = rq.account = LoggedIn(state, rq, false);
    if (!account)
        return RedirectAnswer("/v2/?login");
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title>帐号中心</title>\n</head>\n<body>\n"
                      "<div class=\"user_name\">";
    AppendHtml(out, state.users[account->user].name);
    out += "</div>\n<a href=\"" + Hosts().webHost + "/\">进入贴吧</a>\n</body>\n</html>\n";
    Answer a = HtmlAnswer(std::move(out));
    a.htmlPage = false;
    return a;
}

}  // namespace forumsim
