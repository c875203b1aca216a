// The client API answers signed forms with JSON whose ids are strings, and
// refuses a signature made with another key.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace forumsim;
using namespace simtest;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Must equal the key that SmallForum() configures the simulator with, or every form signed by
// default is refused with code 4.
const std::string KEY = "tiebaclient!!!";

// The fields stand in ascending order of their names, and that order matters: the signature is
// made over them as listed, and a reversed list is refused. Keep the order when adding a field.
// Pages count from 1, with 50 threads each.
Fields ThreadListFields(int page) {
    return {{"_client_type", "2"}, {"_client_version", "5.7.0"}, {"from", "tieba"}, {"kw", FORUM},
            {"net_type", "1"},     {"pn", std::to_string(page)}, {"q_type", "2"},  {"rn", "50"},
            {"st_type", "tb_forumlist"}, {"with_group", "0"}};
}

// Sorted by name for the same reason as the thread list's fields. A page holds 30 floors (rn),
// each with at most 3 embedded sub-posts (floor_rn), and the post page test counts on both
// numbers.
Fields PostPageFields(uint64_t tid, int page) {
    return {{"_client_type", "2"}, {"_client_version", "7.0.0"}, {"back", "0"},        {"floor_rn", "3"},
            {"from", "tieba"},     {"kz", std::to_string(tid)},  {"mark", "0"},        {"net_type", "1"},
            {"pn", std::to_string(page)}, {"rn", "30"},          {"st_type", "tb_bookmarklist"}, {"with_floor", "1"}};
}

// Each test gets a simulator and a client of its own, so a deletion or another change made by one
// test can't reach the next.
class SimClientApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<Simulator>(SmallForum());
        client = std::make_unique<Client>(sim->Start());
    }
    // Signs the fields in the order given, posts them and parses the body. A body that doesn't
    // parse is recorded as a failure without stopping the test, so callers check error_code before
    // going on to the lists.
    rapidjson::Document Ask(const char* path, const Fields& fields, const std::string& key = KEY) const {
        rapidjson::Document doc;
        EXPECT_TRUE(ParseObject(client->Post(path, SignedForm(fields, key)).body, doc));
        return doc;
    }
    // Declared before the client, so it is destroyed after it and outlives its user.
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<Client> client;
};

TEST_F(SimClientApiTest, ThreadListGivesAPageOfThreadsWithStringIdsAndTheWebPagesPictures) {
    std::vector<ThreadRecord> threads = sim->Threads();
    rapidjson::Document doc = Ask("/c/f/frs/page", ThreadListFields(2));
    ASSERT_EQ(std::string(doc["error_code"].GetString()), "0");
    const auto& list = doc["thread_list"];
    ASSERT_EQ(list.Size(), 50u);
    // The web list is addressed by thread offset and the client list by page number: offset 50 and
    // page 2 both begin at the 51st thread, so the two answers can be compared.
    std::string webPage = client->Get(ForumPath(FORUM, 50)).body;
    size_t withPictures = 0;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        // Page 2 covers indices 50 to 99 of the simulator's list, so i = 0 is threads[50] and i =
        // 49 is threads[99].
        const ThreadRecord& t = threads[50 + i];
        const auto& e = list[i];
        EXPECT_EQ(e["tid"].GetString(), std::to_string(t.tid));
        EXPECT_EQ(e["title"].GetString(), t.title);
        EXPECT_EQ(e["reply_num"].GetString(), std::to_string(t.replyNum));
        EXPECT_EQ(e["create_time"].GetString(), std::to_string(t.createTime));
        EXPECT_EQ(e["author"]["id"].GetString(), std::to_string(t.authorId));
        EXPECT_EQ(e["author"]["name"].GetString(), t.author);
        EXPECT_EQ(e["author"]["portrait"].GetString(), sim->FindUser(t.author)->portrait);
        EXPECT_EQ(e["last_replyer"]["name"].GetString(), t.lastReplyer);
        for (const auto& media : e["media"].GetArray()) {
            if (std::string(media["type"].GetString()) != "3")
                continue;
            // The same pictures the web page lists, thumbnail and large.
            std::string entry = "data-original=\"" + std::string(media["big_pic"].GetString()) + "\"  bpic=\"" +
                                media["src_pic"].GetString() + "\"";
            // The entry is matched as raw markup, including the two spaces between the attributes,
            // so a change to the web page's formatting breaks this check as well.
            EXPECT_NE(webPage.find(entry), std::string::npos) << entry;
            ++withPictures;
        }
    }
    // Without at least one picture the comparison above would pass without having compared
    // anything.
    EXPECT_GT(withPictures, 0u);
}

TEST_F(SimClientApiTest, PostPageGivesFloorsContentElementsEmbeddedSubPostsAndUsers) {
    ThreadRecord thread;
    // Keeps the last thread with more than three pages. That many pages guarantee that page 2 is a
    // full one of 30 floors; if no thread qualifies, tid stays 0 and the next assertion stops the
    // test.
    for (const ThreadRecord& t : sim->Threads())
        if (t.totalPages > 3)
            thread = t;
    ASSERT_NE(thread.tid, 0u);
    std::vector<PostRecord> posts = sim->Posts(thread.tid);
    rapidjson::Document doc = Ask("/c/f/pb/page", PostPageFields(thread.tid, 2));
    ASSERT_EQ(std::string(doc["error_code"].GetString()), "0");
    EXPECT_EQ(doc["forum"]["id"].GetString(), std::to_string(thread.fid));
    EXPECT_EQ(doc["page"]["total_page"].GetString(), std::to_string(thread.totalPages));
    const auto& list = doc["post_list"];
    ASSERT_EQ(list.Size(), 30u);
    // The pointers lead into doc, which must stay alive and unchanged while the map is in use.
    std::map<std::string, const rapidjson::Value*> users;
    for (const auto& u : doc["user_list"].GetArray())
        users[u["id"].GetString()] = &u;
    size_t embedded = 0;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const PostRecord& post = posts[30 + i];
        const auto& e = list[i];
        EXPECT_EQ(e["id"].GetString(), std::to_string(post.pid));
        EXPECT_EQ(e["floor"].GetString(), std::to_string(post.floor));
        EXPECT_EQ(e["time"].GetString(), std::to_string(post.time));
        // Has to be fatal: operator[] on an unknown id would insert a null pointer, and the next
        // line dereferences it.
        ASSERT_TRUE(users.count(e["author_id"].GetString()));
        const auto& user = *users[e["author_id"].GetString()];
        EXPECT_EQ(user["name"].GetString(), post.author);
        EXPECT_EQ(user["level_id"].GetString(), std::to_string(post.level));
        const auto& content = e["content"];
        // Fatal as well, because the loop below indexes both sequences with the same k.
        ASSERT_EQ(content.Size(), post.content.size());
        for (rapidjson::SizeType k = 0; k < content.Size(); ++k) {
            const Piece& piece = post.content[k];
            EXPECT_EQ(content[k]["type"].GetString(), std::to_string(static_cast<int>(piece.type)));
            if (piece.type == PieceType::Text) {
                EXPECT_EQ(content[k]["text"].GetString(), piece.text);
            } else if (piece.type == PieceType::Picture) {
                std::string src = content[k]["origin_src"].GetString();
                EXPECT_NE(post.webHtml.find("src=\"" + src + "\""), std::string::npos);
                EXPECT_NE(std::string(content[k]["bsize"].GetString()).find(','), std::string::npos);
            }
        }
        std::vector<SubPostRecord> subs = sim->SubPosts(thread.tid, post.pid);
        // The JSON shape depends on the count: a floor without sub-posts carries an array, one
        // with sub-posts an object that holds the list under the same name again.
        if (subs.empty()) {
            EXPECT_TRUE(e["sub_post_list"].IsArray());
            continue;
        }
        const auto& inner = e["sub_post_list"]["sub_post_list"];
        // With 5 sub-posts the first 3 are embedded, with 2 both are.
        ASSERT_EQ(inner.Size(), std::min<size_t>(3, subs.size()));
        for (rapidjson::SizeType k = 0; k < inner.Size(); ++k) {
            EXPECT_EQ(inner[k]["id"].GetString(), std::to_string(subs[k].cid));
            // Authors of sub-posts must be in the page's user list too, not just those of the
            // floors.
            EXPECT_TRUE(users.count(inner[k]["author_id"].GetString()));
            ++embedded;
        }
    }
    EXPECT_GT(embedded, 0u);
}

TEST_F(SimClientApiTest, SignatureMustBeOverTheSortedFieldsWithTheConfiguredKey) {
    // Takes the form as finished text and adds no signature, so each case decides for itself what
    // is signed and what is sent.
    auto code = [&](const std::string& form) {
        rapidjson::Document doc;
        EXPECT_TRUE(ParseObject(client->Post("/c/f/frs/page", form).body, doc));
        return std::string(doc["error_code"].GetString());
    };
    Fields fields = ThreadListFields(1);
    Fields reversed(fields.rbegin(), fields.rend());
    std::string good = SignedForm(fields, KEY);
    std::string tampered = good;
    // Turns page 1 into page 2 and leaves the signature as it was. The length stays the same, so
    // only the value differs from the accepted form.
    tampered.replace(tampered.find("pn=1"), 4, "pn=2");
    const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
        {"the deployment key", {SignedForm(fields, KEY), "0"}},
        {"another key", {SignedForm(fields, "tiebaclient???"), "4"}},
        {"a value changed after signing", {tampered, "4"}},
        {"signed in the wrong order", {SignedForm(reversed, KEY), "4"}},
        {"no signature", {good.substr(0, good.find("&sign=")), "4"}},
    };
    for (const auto& [what, c] : cases)
        EXPECT_EQ(code(c.first), c.second) << what;

    SimulatorOptions options = SmallForum();
    options.clientSignKey = "another-key-14";
    Simulator other(options);
    Client otherClient(other.Start());
    rapidjson::Document doc;
    ASSERT_TRUE(ParseObject(otherClient.Post("/c/f/frs/page", SignedForm(fields, "another-key-14")).body, doc));
    EXPECT_EQ(std::string(doc["error_code"].GetString()), "0");
    // This form was accepted by the first simulator. Its refusal here shows that the key belongs
    // to each simulator's options and is not shared between them.
    ASSERT_TRUE(ParseObject(otherClient.Post("/c/f/frs/page", good).body, doc));
    EXPECT_EQ(std::string(doc["error_code"].GetString()), "4");
}

TEST_F(SimClientApiTest, ADeletedThreadsPostPageIsRefused) {
    ThreadRecord thread = sim->Threads()[10];
    AccountRecord chief = sim->Account(Role::Chief);
    std::string form = "kw=" + Encode(FORUM) + "&fid=" + std::to_string(thread.fid) + "&tid=" +
                       std::to_string(thread.tid) + "&ie=utf-8&tbs=" + chief.tbs;
    // The answer isn't examined; that the deletion took effect shows in the refusal below. The
    // request needs the chief's cookie together with the tbs value of the same account.
    client->Post("/f/commit/thread/delete", form, chief.Cookie());
    // Page 1 exists for a live thread, so the refusal can't be blamed on a page number out of
    // range.
    rapidjson::Document doc = Ask("/c/f/pb/page", PostPageFields(thread.tid, 1));
    EXPECT_NE(std::string(doc["error_code"].GetString()), "0");
    EXPECT_FALSE(doc.HasMember("post_list"));
}

// A floor's sub-posts ten a page, oldest first, on the web host's sub-post
// page and through the client's floor request alike, with the floor's count.
TEST_F(SimClientApiTest, AFloorsSubPostsComeTenAPageOldestFirstOnBothHosts) {
    const uint64_t tid = sim->Threads()[10].tid;
    const uint64_t pid = sim->Posts(tid).front().pid;
    const size_t before = sim->SubPosts(tid, pid).size();
    for (int i = 0; i < 25; ++i)
        sim->AddSubPost({tid, pid, {}, {Piece::MakeText("第" + std::to_string(i) + "条")}});
    std::vector<uint64_t> all;
    for (const SubPostRecord& sub : sim->SubPosts(tid, pid))
        all.push_back(sub.cid);
    const size_t total = before + 25;
    ASSERT_EQ(all.size(), total);
    const size_t pages = (total + 9) / 10;

    for (size_t page = 1; page <= pages + 1; ++page) {
        SCOPED_TRACE(page);
        const std::vector<uint64_t> expected(all.begin() + static_cast<std::ptrdiff_t>(std::min(total, (page - 1) * 10)),
                                             all.begin() + static_cast<std::ptrdiff_t>(std::min(total, page * 10)));
        const std::string web = client->Get("/p/comment?tid=" + std::to_string(tid) + "&pid=" + std::to_string(pid) +
                                            "&pn=" + std::to_string(page)).body;
        std::vector<uint64_t> webIds;
        for (size_t at = web.find("&quot;spid&quot;:"); at != std::string::npos; at = web.find("&quot;spid&quot;:", at + 1))
            webIds.push_back(std::stoull(web.substr(at + 17)));
        EXPECT_EQ(webIds, expected);
        EXPECT_NE(web.find("{&quot;total_num&quot;:" + std::to_string(total) + ",&quot;total_page&quot;:" +
                           std::to_string(pages) + "}"),
                  std::string::npos);

        const rapidjson::Document doc = Ask("/c/f/pb/floor", {{"_client_type", "2"}, {"_client_version", "7.0.0"},
                                                              {"from", "tieba"}, {"kz", std::to_string(tid)},
                                                              {"net_type", "1"}, {"pid", std::to_string(pid)},
                                                              {"pn", std::to_string(page)}});
        ASSERT_EQ(std::string(doc["error_code"].GetString()), "0");
        std::vector<uint64_t> clientIds;
        for (const auto& sub : doc["subpost_list"].GetArray())
            clientIds.push_back(std::stoull(sub["id"].GetString()));
        EXPECT_EQ(clientIds, expected);
        EXPECT_EQ(std::string(doc["page"]["total_count"].GetString()), std::to_string(total));
    }
}

}  // namespace
