// Faults: answers that do not come in time, cut records, added latency.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace forumsim;
using namespace simtest;

namespace {

// Sets fault settings on a running simulator and observes what a client receives and what the
// journal records. Readable counts the pieces that still parse as records, which separates a
// record cut short from one that is missing: the piece count stays at 50 while the readable count
// drops.
size_t Readable(const std::vector<std::string>& pieces) {
    size_t n = 0;
    for (const std::string& piece : pieces) {
        rapidjson::Document record;
        n += Record(piece, record) ? 1 : 0;
    }
    return n;
}

TEST(SimFaultsTest, HeldRequestsLeaveTheClientWithoutAnswerAndStopCutsThemShort) {
    Simulator sim(SmallForum());
    int port = sim.Start();
    FaultSettings faults;
    // A share of 1 holds every request to the listed endpoint, so no chance is involved; the forum
    // list is not named and still answers.
    faults.noAnswerShare = 1.0;
    faults.holdMs = 60000;
    faults.endpoints = {"web.post"};
    sim.SetFaults(faults);
    uint64_t tid = sim.Threads()[3].tid;

    // The client gives up after 200 ms, far below the 60000 ms hold.
    Client impatient(port, 200);
    EXPECT_FALSE(impatient.Get("/p/" + std::to_string(tid) + "?pn=1").answered);
    EXPECT_EQ(impatient.Get(ForumPath(FORUM)).status, 200);
    std::vector<JournalEntry> journal = sim.Journal();
    ASSERT_EQ(journal.size(), 2u);
    // A request that got no answer is journaled with status 0.
    EXPECT_EQ(journal[0].status, 0);
    EXPECT_EQ(journal[1].status, 200);

    // A request still held when the simulator stops does not keep it alive
    // for the rest of the hold.
    Client patient(port, 120000);
    std::thread held([&] { patient.Get("/p/" + std::to_string(tid) + "?pn=2"); });
    // The impatient request was the first count. Waiting for the second makes sure that Stop meets
    // a request already being held.
    while (sim.EndpointCounts()["web.post"] < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stop comes before join; the other way round, join would wait out the hold.
    sim.Stop();
    held.join();
    EXPECT_FALSE(sim.Running());
}

TEST(SimFaultsTest, MalformedRecordsAreCutInTheShareAsked) {
    Simulator sim(SmallForum());
    Client client(sim.Start());
    FaultSettings faults;
    faults.malformedShare = 1.0;
    sim.SetFaults(faults);
    std::string all = client.Get(ForumPath(FORUM)).body;
    EXPECT_EQ(ThreadListPieces(all).size(), 50u);
    EXPECT_EQ(Readable(ThreadListPieces(all)), 0u);
    ThreadRecord thread = sim.Threads()[2];
    EXPECT_EQ(Readable(PostPieces(client.Get("/p/" + std::to_string(thread.tid) + "?pn=1").body)), 0u);
    EXPECT_NE(sim.Journal().back().detail.find("malformed="), std::string::npos);

    faults.malformedShare = 0.3;
    sim.SetFaults(faults);
    size_t readable = Readable(ThreadListPieces(client.Get(ForumPath(FORUM)).body));
    // About 0.3 * 50 = 15 records should be cut, leaving near 35. The wide bounds of 21 to 47
    // leave room for chance.
    EXPECT_GT(readable, 20u);
    EXPECT_LT(readable, 48u);

    faults.endpoints = {"web.post"};
    sim.SetFaults(faults);
    // The share is still 0.3, but it now applies to web.post alone, so the list is whole again.
    EXPECT_EQ(Readable(ThreadListPieces(client.Get(ForumPath(FORUM)).body)), 50u);
}

TEST(SimFaultsTest, LatencyDelaysEveryAnswer) {
    Simulator sim(SmallForum());
    Client client(sim.Start());
    FaultSettings faults;
    faults.latencyMs = 150;
    faults.jitterMs = 50;
    sim.SetFaults(faults);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(ForumPath(FORUM)).status, 200);
    // Just the lower bound is checked: jitter may add to the 150 ms but not shorten it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
