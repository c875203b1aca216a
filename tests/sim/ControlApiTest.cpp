// The control API offers the library's operations over HTTP.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace forumsim;
using namespace simtest;

namespace {

// Drives a running simulator through its /__sim/ HTTP paths and compares the answers and effects
// with what the Simulator object reports in-process. Each test gets its own small forum from
// SetUp, a client on the port that Start returned, and Json to parse an answer. Changes go in over
// HTTP and are then read back through sim, so both views have to agree.
class SimControlApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<Simulator>(SmallForum());
        client = std::make_unique<Client>(sim->Start());
    }
    // A parse error is recorded but does not stop the test. The document holds its own copies of
    // the strings, so a temporary reply may be passed in.
    rapidjson::Document Json(const Reply& reply) const {
        rapidjson::Document doc;
        doc.Parse(reply.body.c_str());
        EXPECT_FALSE(doc.HasParseError()) << reply.body;
        return doc;
    }
    // Declared before the client, so the client is destroyed first, while the simulator still
    // exists.
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<Client> client;
};

TEST_F(SimControlApiTest, ReadsAccountsStateAndJournal) {
    rapidjson::Document accounts = Json(client->Get("/__sim/accounts"));
    ASSERT_TRUE(accounts.IsArray());
    ASSERT_EQ(accounts.Size(), sim->Accounts().size());
    // One side is a std::string, so text is compared and not pointers.
    EXPECT_EQ(accounts[0]["cookie"].GetString(), sim->Accounts()[0].Cookie());
    EXPECT_EQ(accounts[0]["role"].GetString(), std::string("吧主"));

    ThreadRecord thread = sim->Threads()[4];
    rapidjson::Document detail = Json(client->Get("/__sim/thread?tid=" + std::to_string(thread.tid)));
    EXPECT_EQ(detail["thread"]["title"].GetString(), thread.title);
    EXPECT_EQ(detail["posts"].Size(), sim->Posts(thread.tid).size());
    EXPECT_EQ(detail["posts"][0]["webHtml"].GetString(), sim->Posts(thread.tid)[0].webHtml);
    EXPECT_EQ(client->Get("/__sim/thread?tid=1").status, 404);

    // One ordinary page request, so that the journal has exactly one entry to show.
    client->Get(ForumPath(FORUM));
    rapidjson::Document journal = Json(client->Get("/__sim/journal"));
    ASSERT_EQ(journal.Size(), 1u);  // control requests are not journaled
    EXPECT_EQ(journal[0]["endpoint"].GetString(), std::string("web.forum"));
    EXPECT_EQ(Json(client->Get("/__sim/journal/counts"))["web.forum"].GetUint(), 1u);
    client->Post("/__sim/journal/reset", "");
    EXPECT_EQ(Json(client->Get("/__sim/journal")).Size(), 0u);

    std::string xml = client->Get("/__sim/service.xml").body;
    EXPECT_EQ(xml, sim->ServiceXml());
    EXPECT_EQ(Json(client->Get("/__sim/labels")).Size(), sim->Labels().size());
}

TEST_F(SimControlApiTest, AddsItemsSetsFaultsAndRefusesBadInput) {
    std::string author = sim->Users()[30].name;
    rapidjson::Document added = Json(client->Post(
        "/__sim/threads", "{\"author\":\"" + author + "\",\"title\":\"控制台发的帖\",\"content\":[{\"type\":\"text\",\"text\":\"正文\"},"
                          "{\"type\":\"picture\",\"picture\":\"exact\"}],\"label\":\"picture\"}"));
    uint64_t tid = added["tid"].GetUint64();
    ASSERT_TRUE(sim->Thread(tid));
    EXPECT_EQ(sim->Thread(tid)->label, SpamKind::Picture);
    EXPECT_EQ(sim->Posts(tid)[0].author, author);
    rapidjson::Document post = Json(client->Post("/__sim/posts", "{\"tid\":" + std::to_string(tid) + ",\"text\":\"回一个\"}"));
    uint64_t pid = post["pid"].GetUint64();
    rapidjson::Document sub = Json(client->Post(
        "/__sim/subposts", "{\"tid\":\"" + std::to_string(tid) + "\",\"pid\":" + std::to_string(pid) + ",\"text\":\"楼中楼\"}"));
    EXPECT_EQ(sim->SubPosts(tid, pid).at(0).cid, sub["cid"].GetUint64());
    EXPECT_EQ(sim->Thread(tid)->replyNum, 2u);

    rapidjson::Document faults = Json(client->Post("/__sim/faults", "{\"latencyMs\":5,\"pageEncoding\":\"gbk\"}"));
    EXPECT_EQ(faults["latencyMs"].GetInt(), 5);
    client->Post("/__sim/faults", "{\"gzip\":true}");
    EXPECT_EQ(sim->Faults().latencyMs, 5);  // earlier settings stay
    EXPECT_EQ(sim->Faults().pageEncoding, PageEncoding::Gbk);
    EXPECT_TRUE(sim->Faults().gzip);
    rapidjson::Document limited =
        Json(client->Post("/__sim/faults", "{\"deleteRatePerMinute\":12.5,\"deleteBurst\":4}"));
    EXPECT_EQ(limited["deleteRatePerMinute"].GetDouble(), 12.5);
    EXPECT_EQ(sim->Faults().deleteRatePerMinute, 12.5);
    EXPECT_EQ(sim->Faults().deleteBurst, 4);
    // The thread added above is picture spam; its lifetime has begun.
    rapidjson::Document lifetimes = Json(client->Get("/__sim/lifetimes"));
    ASSERT_TRUE(lifetimes.IsArray());
    ASSERT_EQ(lifetimes.Size(), 1u);
    EXPECT_EQ(lifetimes[0]["tid"].GetUint64(), tid);
    EXPECT_STREQ(lifetimes[0]["label"].GetString(), "picture");
    EXPECT_GT(lifetimes[0]["appearedMs"].GetInt64(), 0);
    EXPECT_EQ(lifetimes[0]["goneMs"].GetInt64(), 0);

    client->Post("/__sim/roles", "{\"user\":\"" + author + "\",\"role\":\"junior\"}");
    bool junior = false;
    for (const auto& [user, role] : sim->Forum().roles)
        junior |= user == author && role == Role::Junior;
    EXPECT_TRUE(junior);
    client->Post("/__sim/traffic", "{\"perMinute\":12}");
    EXPECT_EQ(sim->TrafficPerMinute(), 12.0);

    const std::pair<const char*, std::string> bad[] = {
        {"/__sim/threads", "not json"},
        {"/__sim/threads", "{\"title\":\"x\",\"author\":\"nobody at all\"}"},
        {"/__sim/posts", "{\"tid\":1,\"text\":\"x\"}"},
        {"/__sim/faults", "{\"noAnswerShare\":2}"},
        {"/__sim/faults", "{\"deleteRatePerMinute\":-1}"},
        {"/__sim/faults", "{\"deleteBurst\":0}"},
        {"/__sim/roles", "{\"user\":\"" + author + "\",\"role\":\"emperor\"}"},
        {"/__sim/traffic", "{\"perMinute\":-1}"},
    };
    for (const auto& [path, body] : bad) {
        Reply reply = client->Post(path, body);
        EXPECT_EQ(reply.status, 400) << path << " " << body;
        EXPECT_TRUE(Json(reply).HasMember("error"));
    }
    EXPECT_EQ(sim->Faults().noAnswerShare, 0.0);
}

TEST_F(SimControlApiTest, PublishesUpdateFiles) {
    client->Post("/__sim/update/info", "<UpdateInfo/>");
    client->Post("/__sim/update/signature", "SIG");
    // The slash in the file's path is escaped as %2F because it travels inside a query value.
    rapidjson::Document file = Json(client->Post("/__sim/update/file?path=Plugin%2FA.so", "BYTES"));
    std::string url = file["url"].GetString();
    // The answer holds a full URL while the client takes a path, so the base URL is cut off the
    // front.
    EXPECT_EQ(client->Get(url.substr(sim->BaseUrl().size())).body, "BYTES");
    // The signature is served at the info file's own URL with ".sig" added.
    EXPECT_EQ(client->Get(sim->UpdateInfoUrl().substr(sim->BaseUrl().size()) + ".sig").body, "SIG");
    client->Post("/__sim/update/clear", "");
    EXPECT_EQ(client->Get(url.substr(sim->BaseUrl().size())).status, 404);
}

}  // namespace
