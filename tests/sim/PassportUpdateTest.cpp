// The passport logs a seeded account in with HTTP-only cookies; the update
// files are served as a test publishes them.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace forumsim;
using namespace simtest;

namespace {

// The header names are lower-cased, hence the key. A multimap keeps equal keys in the order they
// were inserted, and the login test needs that order when it joins the cookies.
std::vector<std::string> SetCookies(const Reply& reply) {
    std::vector<std::string> cookies;
    auto range = reply.headers.equal_range("set-cookie");
    for (auto it = range.first; it != range.second; ++it)
        cookies.push_back(it->second);
    return cookies;
}

TEST(SimPassportTest, LoginSetsHttpOnlyCookiesThatTheWebPagesKnow) {
    Simulator sim(SmallForum());
    Client client(sim.Start());
    AccountRecord junior = sim.Account(Role::Junior);

    std::string form = client.Get("/v2/?login").body;
    EXPECT_NE(form.find("name=\"username\""), std::string::npos);
    EXPECT_NE(form.find("name=\"password\""), std::string::npos);

    // A wrong password is no HTTP error: the answer is still 200, and the missing cookies are what
    // tells the refusal.
    Reply refused = client.Post("/v2/?login", "username=" + Encode(junior.userName) + "&password=wrong");
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(SetCookies(refused).empty());

    Reply accepted = client.Post("/v2/?login", "username=" + Encode(junior.userName) + "&password=" + junior.password);
    EXPECT_EQ(accepted.status, 302);
    EXPECT_EQ(accepted.Header("location"), "/center");
    // The cookie text the client builds from these headers.
    std::string cookie;
    bool bdussOnParentDomain = false;
    for (const std::string& header : SetCookies(accepted)) {
        std::smatch m;
        std::string line = "Set-Cookie: " + header;
        // Both groups are lazy, so the name ends at the first = and the value at the first
        // semicolon; attributes such as the domain are left out. A header without a semicolon does
        // not match and ends the test.
        ASSERT_TRUE(std::regex_search(line, m, std::regex("Set-Cookie: (.*?)=(.*?);")));
        // Pairs are joined as name=value; with no space between them. The result must equal
        // Cookie() exactly, so the order of the headers matters too.
        cookie += m[1].str() + "=" + m[2].str() + ";";
        EXPECT_NE(header.find("httponly"), std::string::npos) << header;
        // Set once a single header is both the BDUSS cookie and bound to the domain; the other
        // cookies leave it as it is.
        bdussOnParentDomain |= m[1] == "BDUSS" && header.find("domain=127.0.0.1") != std::string::npos;
    }
    EXPECT_EQ(cookie, junior.Cookie());
    EXPECT_TRUE(bdussOnParentDomain);

    EXPECT_NE(client.Get("/center", cookie).body.find(junior.userName), std::string::npos);
    EXPECT_EQ(client.Get("/center").status, 302);
    std::string page = client.Get(ForumPath(FORUM), cookie).body;
    // The outer cut starts from the PageData.user block, so a 'name' elsewhere on the page is not
    // taken by mistake. The value stands in a script with escapes, hence JsUnescape before
    // comparing.
    EXPECT_EQ(JsUnescape(Between(Between(page, "PageData.user", "}"), "'name': \"", "\"")), junior.userName);
}

TEST(SimPassportTest, UnderATestDomainTheLoginHasTheServicesCookieDomains) {
    SimulatorOptions options = SmallForum();
    // Changes the names that the simulator gives out for itself, while the client still connects
    // to 127.0.0.1.
    options.hostDomain = "korvane.test";
    Simulator sim(options);
    Client client(sim.Start());
    AccountRecord junior = sim.Account(Role::Junior);
    const std::string service = sim.ServiceXml();
    EXPECT_NE(service.find("<WebHost>http://tieba.korvane.test</WebHost>"), std::string::npos) << service;
    EXPECT_NE(service.find("<PassportHost>http://passport.korvane.test</PassportHost>"), std::string::npos);
    EXPECT_NE(service.find("<ParentDomain>.korvane.test</ParentDomain>"), std::string::npos);

    // As a client using the simulator as its proxy asks: the host in the request line.
    Reply accepted = client.Post("http://passport.korvane.test/v2/?login",
                                 "username=" + Encode(junior.userName) + "&password=" + junior.password);
    EXPECT_EQ(accepted.status, 302);
    std::vector<std::string> cookies = SetCookies(accepted);
    // The next lines read cookies[0], so an empty list has to stop the test here.
    ASSERT_FALSE(cookies.empty());
    EXPECT_NE(cookies[0].find("BDUSS=" + junior.bduss), std::string::npos);
    EXPECT_NE(cookies[0].find("domain=.korvane.test"), std::string::npos) << cookies[0];

    // The forum host's home page gives a logged-in browser its own STOKEN.
    cookies = SetCookies(client.Get("http://tieba.korvane.test/", "BDUSS=" + junior.bduss + ";"));
    ASSERT_EQ(cookies.size(), 1u);
    // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
    // the header begins with the STOKEN pair.
    EXPECT_EQ(cookies[0].rfind("STOKEN=" + junior.stoken + ";", 0), 0u) << cookies[0];
    // Without a domain attribute a browser returns the cookie to the host that set it and to no
    // other, unlike the BDUSS cookie above.
    EXPECT_EQ(cookies[0].find("domain="), std::string::npos) << cookies[0];
    EXPECT_TRUE(SetCookies(client.Get("http://tieba.korvane.test/")).empty());
}

TEST(SimUpdateFilesTest, ServedAsPublishedAndGoneWhenCleared) {
    Simulator sim(SmallForum());
    Client client(sim.Start());
    // The client takes a path, so the base address is cut off the front. This holds for URLs that
    // begin with BaseUrl().
    auto path = [&](const std::string& url) { return url.substr(sim.BaseUrl().size()); };
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdateInfo><Version>24-06-01</Version></UpdateInfo>\n";
    const std::string signature(64, '\x07');
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end; 16 counts the closing zero of the literal as well. The literal is split after \x7f
    // because the E that follows would be read as another hex digit.
    const std::string binary("\x7f" "ELF\0\0\x01 plug-in", 16);

    EXPECT_EQ(client.Get(path(sim.UpdateInfoUrl())).status, 404);
    sim.PublishUpdateInfo(document, signature);
    sim.PublishUpdateFile("Plugin/Defriend 2.so", binary);
    EXPECT_EQ(client.Get(path(sim.UpdateInfoUrl())).body, document);
    EXPECT_EQ(client.Get(path(sim.UpdateInfoUrl() + ".sig")).body, signature);
    Reply file = client.Get(path(sim.UpdateFileUrl("Plugin/Defriend 2.so")));
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, binary);

    // Publishing again without a signature also withdraws the earlier one, so its address must
    // turn to 404.
    sim.PublishUpdateInfo(document);  // unsigned now
    EXPECT_EQ(client.Get(path(sim.UpdateInfoUrl() + ".sig")).status, 404);
    sim.ClearUpdates();
    EXPECT_EQ(client.Get(path(sim.UpdateFileUrl("Plugin/Defriend 2.so"))).status, 404);
    // An absolute path is refused with an exception, not published under some other name.
    EXPECT_THROW(sim.PublishUpdateFile("/etc/passwd", "x"), std::invalid_argument);
}

}  // namespace
