// Moderation behaves like the service: the login, token and role decide
// the code, and what is deleted is gone from every later page.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>

using namespace forumsim;
using namespace simtest;

namespace {

// The result code as the client reads it from any moderation answer.
std::string Code(const Reply& reply) {
    // The answer holds the code either as a bare number ending at a comma or as a quoted string:
    // no":78, gives "78" and code":"4" gives "4". The quoted form is read only when the first cut
    // comes back empty, so an answer with both is judged by its number. The result stays text,
    // which is why the tests compare with "-1" and not -1.
    std::string code = Between(reply.body, "no\":", ",");
    return code.empty() ? Between(reply.body, "code\":\"", "\"") : code;
}

// GoogleTest builds a new fixture for each test, so each starts with its own simulator, unspoilt
// by the deletions and bans of another. The forms are built here by hand and sent over HTTP, then
// the outcome is checked twice: in the answer's code and in the simulator's own records.
class SimModerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimulatorOptions options = SmallForum();
        // Time stands still unless a test adds to now, so rate limits and lifetimes can be checked
        // to the second without sleeping.
        options.clock = [this] { return now.load(); };
        sim = std::make_unique<Simulator>(options);
        // Start returns the port the client connects to, so the simulator has to be running before
        // the client exists.
        client = std::make_unique<Client>(sim->Start());
        fid = std::to_string(sim->Forum().fid);
        // These threads are the tests' targets. One page means that ?pn=1 shows the whole thread,
        // and top threads are kept out. The records are copies taken before any change, so
        // replyNum here still tells the starting count after a deletion.
        for (const ThreadRecord& t : sim->Threads())
            if (!t.top && t.replyNum >= 3 && t.totalPages == 1)
                plainThreads.push_back(t);
    }

    // The token goes into the form while the login travels apart in the cookie. That lets a test
    // pair one account's token with the cookie of another.
    std::string DeletePostForm(const AccountRecord& a, uint64_t tid, uint64_t pid) const {
        return "commit_fr=pb&ie=utf-8&tbs=" + a.tbs + "&kw=" + Encode(FORUM) + "&fid=" + fid + "&tid=" +
               std::to_string(tid) + "&is_vipdel=0&pid=" + std::to_string(pid) + "&is_finf=false";
    }
    // A sub-post is deleted through the same path as a post: its cid travels in the pid field, and
    // is_finf is 1 instead of false.
    std::string DeleteSubPostForm(const AccountRecord& a, uint64_t tid, uint64_t cid) const {
        return "ie=utf-8&tbs=" + a.tbs + "&kw=" + Encode(FORUM) + "&fid=" + fid + "&tid=" + std::to_string(tid) +
               "&pid=" + std::to_string(cid) + "&is_finf=1";
    }
    std::string DeleteThreadForm(const AccountRecord& a, uint64_t tid) const {
        return "kw=" + Encode(FORUM) + "&fid=" + fid + "&tid=" + std::to_string(tid) + "&ie=utf-8&tbs=" + a.tbs;
    }
    // The %5B%5D are the encoded brackets of user_name[] and pid[]. With an empty pid the field is
    // left out altogether, not sent empty, so the ban then rests on the name alone.
    std::string BanForm(const AccountRecord& a, int days, const std::string& user, const std::string& pid = {}) const {
        return "day=" + std::to_string(days) + "&fid=" + fid + "&tbs=" + a.tbs + "&ie=gbk&user_name%5B%5D=" +
               Encode(user) + (pid.empty() ? "" : "&pid%5B%5D=" + pid) + "&reason=%20";
    }
    std::string BlacklistForm(const AccountRecord& a, uint64_t userId) const {
        return "ie=utf-8&tbs=" + a.tbs + "&user_id=" + std::to_string(userId) + "&word=" + Encode(FORUM);
    }
    // Token and cookie come from the same account, so a code other than "0" is down to the
    // account's role, the target's state or the fault settings, not to a mismatched login.
    std::string DeletePost(const AccountRecord& a, const PostRecord& p) const {
        return Code(client->Post("/f/commit/post/delete", DeletePostForm(a, p.tid, p.pid), a.Cookie()));
    }
    // The thread's entry in the forum's thread list; empty when not listed.
    std::string ListedEntry(uint64_t tid) const {
        // Walks six pages, pn 0 to 250 in steps of 50, enough for the 220 threads of the default
        // small forum. The pages are fetched anew on each call, so the entry shows the present
        // state.
        for (size_t pn = 0; pn < 300; pn += 50)
            for (const std::string& piece : ThreadListPieces(client->Get(ForumPath(FORUM, pn)).body)) {
                // Record has to succeed before the id is read, since rapidjson may not be indexed
                // by name unless the document is an object. A piece that does not parse is passed
                // over.
                rapidjson::Document record;
                if (Record(piece, record) && record["id"].GetUint64() == tid)
                    return piece;
            }
        return {};
    }
    uint32_t ListedReplies(uint64_t tid) const {
        rapidjson::Document record;
        // ADD_FAILURE is used because a fatal ASSERT needs a function returning void. The test is
        // marked failed and goes on with 0.
        if (!Record(ListedEntry(tid), record)) {
            ADD_FAILURE() << "thread " << tid << " not listed";
            return 0;
        }
        return record["reply_num"].GetUint();
    }

    // Seconds, not milliseconds. It is atomic because the simulator may read it while a test moves
    // it, and it is declared before sim so that it is destroyed after the simulator whose clock
    // refers to it.
    std::atomic<int64_t> now{1717300000};
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<Client> client;
    std::string fid;
    std::vector<ThreadRecord> plainThreads;
};

// The cases share one simulator and run in order, so what one of them changes is there for the
// next. Refusals are therefore aimed at posts that no earlier case has deleted.
TEST_F(SimModerationTest, LoginTokenAndRoleDecideTheCode) {
    AccountRecord chief = sim->Account(Role::Chief);
    AccountRecord junior = sim->Account(Role::Junior);
    AccountRecord voice = sim->Account(Role::VoiceEditor);
    AccountRecord picture = sim->Account(Role::PictureEditor);
    AccountRecord ordinary = sim->Account(Role::None);
    // A chief in everything but the token: sent with the chief's own cookie, it leaves the token
    // as the one thing wrong and must give "4".
    AccountRecord wrongToken = chief;
    wrongToken.tbs = junior.tbs;
    std::vector<PostRecord> targets;
    // The last post is taken, not the first, because deleting an opening floor would take the
    // whole thread with it.
    for (const ThreadRecord& t : plainThreads)
        targets.push_back(sim->Posts(t.tid).back());
    // Eight targets are drawn below and the index is not checked there, so a forum with too few
    // plain threads has to stop the test here.
    ASSERT_GE(targets.size(), 12u);
    const std::string bduss = "BDUSS=" + chief.bduss + ";";

    struct Case {
        const char* what;
        std::string path, form, cookie, code;
    };
    size_t next = 0;
    // Hands out the next target on each call. The declarators below are initialised from left to
    // right, so a is targets[0] and h is targets[7], each from a different thread.
    auto post = [&] { return targets[next++]; };
    PostRecord a = post(), b = post(), c = post(), d = post(), e = post(), f = post(), g = post(), h = post();
    // The forms are all built before the first is sent. Posts a, b and c are deleted; d meets only
    // refusals and must survive to the end. For the wrong-thread case d's pid is sent with e's
    // tid. The case of someone else's post needs a name that did not write g, so it takes h's
    // author when f and g share one.
    const Case cases[] = {
        {"chief deletes", "/f/commit/post/delete", DeletePostForm(chief, a.tid, a.pid), chief.Cookie(), "0"},
        {"junior deletes", "/f/commit/post/delete", DeletePostForm(junior, b.tid, b.pid), junior.Cookie(), "0"},
        {"voice editor deletes", "/f/commit/post/delete", DeletePostForm(voice, c.tid, c.pid), voice.Cookie(), "0"},
        {"picture editor may not", "/f/commit/post/delete", DeletePostForm(picture, d.tid, d.pid), picture.Cookie(), "-1"},
        {"ordinary user may not", "/f/commit/post/delete", DeletePostForm(ordinary, d.tid, d.pid), ordinary.Cookie(), "-1"},
        {"no login", "/f/commit/post/delete", DeletePostForm(chief, d.tid, d.pid), "", "-1"},
        {"BDUSS without STOKEN", "/f/commit/post/delete", DeletePostForm(chief, d.tid, d.pid), bduss, "-1"},
        {"another login's token", "/f/commit/post/delete", DeletePostForm(wrongToken, d.tid, d.pid), chief.Cookie(), "4"},
        {"a post of another thread", "/f/commit/post/delete", DeletePostForm(chief, e.tid, d.pid), chief.Cookie(), "78"},
        {"chief bans 10 days", "/pmc/blockid", BanForm(chief, 10, d.author, std::to_string(d.pid)), chief.Cookie(), "0"},
        {"junior bans 3 days", "/pmc/blockid", BanForm(junior, 3, e.author), junior.Cookie(), "0"},
        {"junior may not ban 10 days", "/pmc/blockid", BanForm(junior, 10, f.author), junior.Cookie(), "-1"},
        {"voice editor may not ban", "/pmc/blockid", BanForm(voice, 1, f.author), voice.Cookie(), "-1"},
        {"no such ban length", "/pmc/blockid", BanForm(chief, 7, f.author), chief.Cookie(), "78"},
        {"unknown user", "/pmc/blockid", BanForm(chief, 1, "没有这个人"), chief.Cookie(), "74"},
        {"post of someone else", "/pmc/blockid",
         BanForm(chief, 1, f.author == g.author ? h.author : f.author, std::to_string(g.pid)), chief.Cookie(), "74"},
        {"chief blacklists", "/bawu2/platform/addBlack", BlacklistForm(chief, g.authorId), chief.Cookie(), "0"},
        {"junior may not blacklist", "/bawu2/platform/addBlack", BlacklistForm(junior, h.authorId), junior.Cookie(), "-1"},
        {"unknown user id", "/bawu2/platform/addBlack", BlacklistForm(chief, 42), chief.Cookie(), "74"},
    };
    // The loop's c hides the PostRecord of the same name. EXPECT lets the remaining cases run
    // after a failure, and the text in what tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(Code(client->Post(c.path, c.form, c.cookie)), c.code) << c.what;

    ForumRecord forum = sim->Forum();
    // Of the ban cases just two expect "0", the chief's 10 days and the junior's 3, so a third
    // record would mean that a refused ban was stored. It is an ASSERT because the list is indexed
    // next.
    ASSERT_EQ(forum.bans.size(), 2u);
    EXPECT_EQ(forum.bans[0].userName, d.author);
    EXPECT_EQ(forum.bans[0].days, 10);
    EXPECT_EQ(forum.bans[0].by, chief.userName);
    EXPECT_EQ(forum.blacklist, std::vector<uint64_t>{g.authorId});
    // Blacklisting does more than list the id: the user also stops being a member of the forum.
    EXPECT_FALSE(sim->FindUser(g.author)->member);
    // Refused deletions left their post alone.
    std::vector<PostRecord> left = sim->Posts(d.tid);
    // Five refused deletions named this thread and post, and a sixth named the post under another
    // thread. It must still be the last one here.
    EXPECT_EQ(left.back().pid, d.pid);
}

// An account with only a display name is named by no user name: the ban
// names a post of its own and leaves the name empty.
TEST_F(SimModerationTest, AnAccountWithoutANameIsBannedThroughItsPostOnly) {
    AccountRecord chief = sim->Account(Role::Chief);
    // Both accounts have an empty user name and differ in display name, so the ids returned here
    // are what tells them apart.
    const uint64_t first = sim->AddUser({"", "无名甲", 5, true});
    const uint64_t second = sim->AddUser({"", "无名乙", 5, true});
    const ThreadRecord thread = plainThreads.front();
    // The author name is left empty and the writer is given by id. The floor belongs to the first
    // account and the sub-post beneath it to the second, so a ban through the cid that hit the
    // floor's author would show.
    const uint64_t pid = sim->AddPost({thread.tid, {}, {Piece::MakeText("一楼广告")}, {}, 0, first});
    const uint64_t cid = sim->AddSubPost({thread.tid, pid, {}, {Piece::MakeText("楼中楼广告")}, {}, 0, second});
    // Two accounts now have an empty name, yet looking up the empty name must find neither, or a
    // ban without a name could fall on one of them.
    EXPECT_FALSE(sim->FindUser(""));

    // The two refused cases come first and must store nothing. The accepted ones then run floor
    // before sub-post, and the checks on bans[0] and bans[1] rely on that order.
    const struct {
        const char* what;
        std::string pid;
        const char* code;
    } cases[] = {
        {"no name and no post: nobody to ban", "", "74"},
        {"no name and a post that is not there", "99999999999", "74"},
        {"no name and the post", std::to_string(pid), "0"},
        {"no name and the sub-post", std::to_string(cid), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Code(client->Post("/pmc/blockid", BanForm(chief, 1, "", c.pid), chief.Cookie())), c.code) << c.what;

    const ForumRecord forum = sim->Forum();
    ASSERT_EQ(forum.bans.size(), 2u);
    EXPECT_EQ(forum.bans[0].userId, first);
    EXPECT_EQ(forum.bans[1].userId, second);
    EXPECT_EQ(forum.bans[0].userName, "");
}

// Follows one thread through losing its last floor, gaining and losing a sub-post, and being
// deleted itself. After each step the pages are read again, because the list, the thread page and
// the sub-post answer must agree with the stored state.
TEST_F(SimModerationTest, DeletionsChangeEveryLaterAnswer) {
    AccountRecord chief = sim->Account(Role::Chief);
    const ThreadRecord thread = plainThreads.front();
    std::vector<PostRecord> posts = sim->Posts(thread.tid);
    const PostRecord last = posts.back();
    const uint32_t before = ListedReplies(thread.tid);
    // Ties the number shown in the list to the record, so that the differences counted below start
    // from a known value.
    ASSERT_EQ(before, thread.replyNum);

    EXPECT_EQ(DeletePost(chief, last), "0");
    std::string page = client->Get("/p/" + std::to_string(thread.tid) + "?pn=1").body;
    EXPECT_EQ(page.find(std::to_string(last.pid)), std::string::npos);
    // Sub-posts count as replies, so a floor takes its live ones with it: from 20 replies, a last
    // floor with 2 live sub-posts leaves 20 - 1 - 2 = 17.
    EXPECT_EQ(ListedReplies(thread.tid), before - 1 - last.liveSubPosts);
    // A copy taken between the steps. Its replyNum stays the baseline while the sub-post comes and
    // goes.
    ThreadRecord after = *sim->Thread(thread.tid);
    // Guards the next comparison, which two empty strings would otherwise pass.
    EXPECT_NE(after.lastReplyer, "");
    EXPECT_EQ(Between(ListedEntry(thread.tid), "title=\"最后回复人: ", "\""), after.lastReplyer);
    // The same request again: a post already deleted answers "890", not "0".
    EXPECT_EQ(DeletePost(chief, last), "890");

    // A sub-post arrives and goes: the sub-post answer and the reply count follow.
    uint64_t cid = sim->AddSubPost({thread.tid, posts[1].pid, "", {Piece::MakeText("路过")}, SpamKind::None, 0});
    // Fetches the sub-post answer anew on each call, so the same lambda serves before and after
    // the deletion.
    auto comments = [&] {
        return client->Get("/p/totalComment?t=1&tid=" + std::to_string(thread.tid) + "&fid=" + fid + "&pn=1&see_lz=0").body;
    };
    // The quotes around the cid make it match as a whole value and not as part of a longer number.
    EXPECT_NE(comments().find("\"" + std::to_string(cid) + "\""), std::string::npos);
    EXPECT_EQ(ListedReplies(thread.tid), after.replyNum + 1);
    EXPECT_EQ(Code(client->Post("/f/commit/post/delete", DeleteSubPostForm(chief, thread.tid, cid), chief.Cookie())), "0");
    EXPECT_EQ(comments().find("\"" + std::to_string(cid) + "\""), std::string::npos);
    EXPECT_EQ(ListedReplies(thread.tid), after.replyNum);

    // The thread itself: gone from the list, its pages answer as missing.
    EXPECT_EQ(Code(client->Post("/f/commit/thread/delete", DeleteThreadForm(chief, thread.tid), chief.Cookie())), "0");
    EXPECT_EQ(ListedEntry(thread.tid), "");
    Reply gone = client->Get("/p/" + std::to_string(thread.tid) + "?pn=1");
    EXPECT_EQ(gone.status, 404);
    // Besides the 404 status, the body must yield no floors to the cutting that a reader does.
    EXPECT_TRUE(PostPieces(gone.body).empty());
    EXPECT_EQ(Code(client->Post("/f/commit/thread/delete", DeleteThreadForm(chief, thread.tid), chief.Cookie())), "890");

    // Deleting the opening floor deletes its thread; a good thread stays.
    const ThreadRecord other = plainThreads[1];
    EXPECT_EQ(DeletePost(chief, sim->Posts(other.tid).front()), "0");
    // A deleted thread keeps its record: Thread still finds it, with the flag set.
    EXPECT_TRUE(sim->Thread(other.tid)->deleted);
    const ThreadRecord rules = sim->Threads().front();
    // The "872" expected below depends on this thread being a good one, so the premise is checked
    // first.
    ASSERT_TRUE(rules.good);
    EXPECT_EQ(Code(client->Post("/f/commit/thread/delete", DeleteThreadForm(chief, rules.tid), chief.Cookie())), "872");
}

TEST_F(SimModerationTest, DeletingFasterThanTheRateAsksForACaptcha) {
    FaultSettings faults;
    // Milliseconds here, while the clock counts seconds. The second deletion comes 0 ms after the
    // first and is refused; after now += 3 the gap is 3000 ms, above the 2000 asked for.
    faults.minDeleteIntervalMs = 2000;
    sim->SetFaults(faults);
    AccountRecord chief = sim->Account(Role::Chief);
    PostRecord first = sim->Posts(plainThreads[0].tid).back();
    PostRecord second = sim->Posts(plainThreads[1].tid).back();
    EXPECT_EQ(DeletePost(chief, first), "0");
    EXPECT_EQ(DeletePost(chief, second), "4011");
    // The captcha code must come without the deletion, so the same post can be tried again below.
    EXPECT_FALSE(sim->Posts(second.tid).back().deleted);
    now += 3;
    EXPECT_EQ(DeletePost(chief, second), "0");
}

TEST_F(SimModerationTest, TheRateLimitAllowsABurstThenDeletionsAtItsRatePerAccount) {
    // Six a minute, three in hand: one more every ten seconds.
    FaultSettings faults;
    faults.deleteRatePerMinute = 6;
    faults.deleteBurst = 3;
    sim->SetFaults(faults);
    const AccountRecord chief = sim->Account(Role::Chief);
    std::vector<PostRecord> targets;
    for (const ThreadRecord& t : plainThreads)
        targets.push_back(sim->Posts(t.tid).back());
    // Seven of the steps below succeed and use up a target each; the junior's deletion at the end
    // needs the eighth.
    ASSERT_GE(targets.size(), 8u);

    // Traced through the steps: three deletions at second 0 empty the hand and the fourth is
    // refused. After 9 seconds only 0.9 is regained, still a refusal; 1 more second makes a whole
    // one, which is spent at once. A pause of 600 seconds would earn 60, but the cap of three lets
    // three through and refuses the fourth.
    struct Step {
        int64_t wait;  // seconds before the deletion
        const char* code;
    };
    // The burst, a refusal that costs nothing, one gained in ten seconds,
    // and never more than the three in hand however long the pause.
    const Step steps[] = {{0, "0"}, {0, "0"}, {0, "0"}, {0, "4011"}, {9, "4011"},
                          {1, "0"}, {0, "4011"}, {600, "0"}, {0, "0"}, {0, "0"}, {0, "4011"}};
    size_t next = 0;
    for (const Step& step : steps) {
        now += step.wait;
        ASSERT_LT(next, targets.size());
        const PostRecord& target = targets[next];
        SCOPED_TRACE(testing::Message() << "deletion at " << now.load() << " of " << target.pid);
        EXPECT_EQ(DeletePost(chief, target), step.code);
        // The second argument makes Posts keep deleted posts in the list. Without them, back()
        // could not show that this one went.
        const bool deleted = sim->Posts(target.tid, true).back().deleted;
        EXPECT_EQ(deleted, std::string(step.code) == "0");
        // Adds 1 only when the post is gone, so a refused target is tried again at the next step.
        next += deleted;
    }
    // Each account has a hand of its own.
    EXPECT_EQ(DeletePost(sim->Account(Role::Junior), targets[next]), "0");
}

// The clock moves in three jumps, 2, 5 and 3 seconds, so the events fall on seconds 0, 2, 7 and 10
// after the start. Those are the numbers in the table of expected lifetimes.
TEST_F(SimModerationTest, LifetimesTellWhenEachNewSpamItemAppearedAndWent) {
    const uint64_t tid = plainThreads[0].tid;
    const uint64_t spamThread = sim->AddThread({{}, {}, "代开发票", {Piece::MakeText("加微信")}, SpamKind::Keyword});
    now += 2;
    const uint64_t floor = sim->AddPost({tid, {}, {Piece::MakeText("加微信")}, SpamKind::Keyword});
    const uint64_t under = sim->AddSubPost({tid, floor, {}, {Piece::MakeText("加微信")}, SpamKind::Keyword});
    // The same spam as the deleted floor, but left standing, to show what an item still up
    // reports.
    const uint64_t spared = sim->AddPost({tid, {}, {Piece::MakeText("加微信")}, SpamKind::Keyword});
    sim->AddPost({tid, {}, {Piece::MakeText("好帖")}});
    const AccountRecord chief = sim->Account(Role::Chief);
    now += 5;
    // Deleting the floor takes its sub-post with it; the thread goes whole.
    EXPECT_EQ(Code(client->Post("/f/commit/post/delete", DeletePostForm(chief, tid, floor), chief.Cookie())), "0");
    now += 3;
    EXPECT_EQ(Code(client->Post("/f/commit/thread/delete", DeleteThreadForm(chief, spamThread), chief.Cookie())), "0");

    struct Expected {
        ItemKind kind;
        uint64_t id;
        int64_t appeared;  // seconds after the start
        int64_t gone;      // 0: still up
    };
    // The jumps above add up to 2 + 5 + 3 = 10, so this gets back to the time at which the spam
    // thread was added.
    const int64_t start = now.load() - 10;
    const Expected expected[] = {{ItemKind::Thread, spamThread, 0, 10},
                                 {ItemKind::Post, floor, 2, 7},
                                 {ItemKind::SubPost, under, 2, 7},
                                 {ItemKind::Post, spared, 2, 0}};
    // Seeded spam and ordinary items have no lifetime to tell.
    const std::vector<SpamLifetime> lifetimes = sim->Lifetimes();
    // Exactly four: an extra entry would mean that seeded spam or the harmless post above had been
    // given a lifetime.
    ASSERT_EQ(lifetimes.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "item " << e.id);
        // Items are looked up by id, so the order in which Lifetimes returns them does not matter.
        auto it = std::find_if(lifetimes.begin(), lifetimes.end(), [&](const SpamLifetime& l) { return l.id == e.id; });
        ASSERT_NE(it, lifetimes.end());
        EXPECT_EQ(it->kind, e.kind);
        EXPECT_EQ(it->label, SpamKind::Keyword);
        EXPECT_EQ(it->appearedMs, (start + e.appeared) * 1000);
        // The 0 of an item still up is compared as it stands; put through the sum, it would turn
        // into the start time.
        EXPECT_EQ(it->goneMs, e.gone == 0 ? 0 : (start + e.gone) * 1000);
    }
}

// Two requests get the forced code although login, token and role are in order. The third,
// identical one is handled normally and answers "0", which shows that the count runs out and that
// the earlier two left the post in place.
TEST_F(SimModerationTest, AForcedCodeAnswersTheNextRequestsAndChangesNothing) {
    FaultSettings faults;
    faults.forcedModerationCode = "11";
    faults.forcedModerationCount = 2;
    sim->SetFaults(faults);
    AccountRecord chief = sim->Account(Role::Chief);
    PostRecord target = sim->Posts(plainThreads[0].tid).back();
    EXPECT_EQ(DeletePost(chief, target), "11");
    EXPECT_EQ(DeletePost(chief, target), "11");
    EXPECT_FALSE(sim->Posts(target.tid).back().deleted);
    EXPECT_EQ(DeletePost(chief, target), "0");
}

TEST_F(SimModerationTest, ClientBanChecksItsSignatureAndRole) {
    AccountRecord chief = sim->Account(Role::Chief);
    AccountRecord junior = sim->Account(Role::Junior);
    PostRecord target = sim->Posts(plainThreads[0].tid).back();
    // No cookie is sent on this path: the login is the BDUSS field inside the signed form.
    // SignedForm keeps the order given, so the fields are written here already sorted by name.
    auto form = [&](const AccountRecord& a, int days, const std::string& key) {
        return SignedForm({{"BDUSS", a.bduss}, {"day", std::to_string(days)}, {"fid", fid}, {"ntn", "banid"},
                           {"tbs", a.tbs}, {"un", target.author}, {"word", FORUM}, {"z", "1111111111"}},
                          key);
    };
    // The chief may ban for one day, so the wrong key is the one reason for "4". The next line
    // makes sure that nothing was stored.
    EXPECT_EQ(Code(client->Post("/c/c/bawu/commitprison", form(chief, 1, "not the key!!!"))), "4");
    EXPECT_TRUE(sim->Forum().bans.empty());
    EXPECT_EQ(Code(client->Post("/c/c/bawu/commitprison", form(junior, 10, "tiebaclient!!!"))), "-1");
    EXPECT_EQ(Code(client->Post("/c/c/bawu/commitprison", form(chief, 3, "tiebaclient!!!"))), "0");
    ForumRecord forum = sim->Forum();
    ASSERT_EQ(forum.bans.size(), 1u);
    EXPECT_EQ(forum.bans[0].userName, target.author);
    // The ban records the way it came in, which sets it apart from one made through the web form.
    EXPECT_EQ(forum.bans[0].through, "client");
    EXPECT_EQ(forum.bans[0].days, 3);
}

}  // namespace
