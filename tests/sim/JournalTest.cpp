// The journal records what each request did and whom its login names, and
// never a credential.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace forumsim;
using namespace simtest;

namespace {

// Sends a fixed series of page, moderation and login requests, then checks the journal entry each
// one left behind. Everything joins the text fields of an entry into one string, so a single
// search per secret shows whether a credential leaked into any of them. The checks go by position,
// so the order of the requests and of the expected endpoints and users must match.
std::string Everything(const JournalEntry& e) {
    return e.role + "|" + e.endpoint + "|" + e.method + "|" + e.path + "|" + e.query + "|" + e.body + "|" + e.user +
           "|" + e.code + "|" + e.detail;
}

TEST(SimJournalTest, RecordsEveryRequestWithItsUserAndResultButNoCredential) {
    Simulator sim(SmallForum());
    Client client(sim.Start());
    AccountRecord chief = sim.Account(Role::Chief);
    ThreadRecord thread = sim.Threads()[5];
    // The last post, so that the deletion further down hits a reply and not the opening floor.
    PostRecord post = sim.Posts(thread.tid).back();
    std::string fid = std::to_string(thread.fid);

    client.Get(ForumPath(FORUM), chief.Cookie());
    client.Get("/p/" + std::to_string(thread.tid) + "?pn=1");
    client.Post("/f/commit/post/delete",
                "commit_fr=pb&ie=utf-8&tbs=" + chief.tbs + "&kw=" + Encode(FORUM) + "&fid=" + fid + "&tid=" +
                    std::to_string(thread.tid) + "&is_vipdel=0&pid=" + std::to_string(post.pid) + "&is_finf=false",
                chief.Cookie());
    // This request carries its login as a BDUSS form field and not as a cookie, so the secret is
    // in the body that gets journaled.
    client.Post("/c/c/bawu/commitprison",
                SignedForm({{"BDUSS", chief.bduss}, {"day", "1"}, {"fid", fid}, {"ntn", "banid"}, {"tbs", chief.tbs},
                            {"un", post.author}, {"word", FORUM}, {"z", "1111111111"}},
                           "tiebaclient!!!"));
    client.Post("/v2/?login", "username=" + Encode(chief.userName) + "&password=" + chief.password);
    client.Get("/__sim/accounts");

    std::vector<JournalEntry> journal = sim.Journal();
    // Six requests were sent, but the last goes to the control API and leaves no entry.
    ASSERT_EQ(journal.size(), 5u);
    const char* endpoints[] = {"web.forum", "web.post", "mod.deletePost", "client.ban", "passport.login"};
    // Empty where the request itself carries no login: the anonymous page view, and the login
    // form, which is sent without a cookie.
    const char* users[] = {"森林守望者", "", "森林守望者", "森林守望者", ""};
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].endpoint, endpoints[i]);
        EXPECT_EQ(journal[i].user, users[i]) << endpoints[i];
        // Numbers start at 1.
        EXPECT_EQ(journal[i].seq, i + 1);
        std::string all = Everything(journal[i]);
        for (const std::string& secret : {chief.bduss, chief.stoken, chief.password})
            EXPECT_EQ(all.find(secret), std::string::npos) << endpoints[i];
    }
    EXPECT_EQ(journal[2].code, "0");
    EXPECT_NE(journal[2].detail.find(std::to_string(post.pid)), std::string::npos);
    EXPECT_NE(journal[2].body.find("pid=" + std::to_string(post.pid)), std::string::npos);
    // The field's name stays and its value is masked, so the entry still shows that a login was
    // sent.
    EXPECT_NE(journal[3].body.find("BDUSS=***"), std::string::npos);
    EXPECT_EQ(journal[3].code, "0");
    EXPECT_EQ(journal[1].status, 200);

    std::map<std::string, uint64_t> counts = sim.EndpointCounts();
    EXPECT_EQ(counts["web.forum"], 1u);
    EXPECT_EQ(counts["mod.deletePost"], 1u);
    // count() looks without inserting, which operator[] would do.
    EXPECT_EQ(counts.count("control"), 0u);

    sim.ResetJournal();
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(sim.EndpointCounts().empty());
    client.Get(ForumPath(FORUM));
    // The argument is the last number already seen: 5 gives entry 6 onwards, and 6 gives nothing
    // yet.
    journal = sim.Journal(5);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].seq, 6u);  // numbers go on across a reset
    EXPECT_TRUE(sim.Journal(6).empty());
}

}  // namespace
