#pragma once
// How the simulated service is seeded and how badly it behaves.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace forumsim {

enum class PageEncoding : uint8_t { Utf8, Gbk };

// Every fault is off by default. Shares are fractions from 0 to 1; which
// request or entry is hit is decided from the seed and the request number,
// so a run with the same requests fails the same way.
struct FaultSettings {
    int latencyMs = 0;  // added to every answer
    int jitterMs = 0;   // plus 0..jitterMs
    // Requests that get no answer in time: the connection is held for holdMs
    // (make it longer than the client's time limit), then closed.
    double noAnswerShare = 0.0;
    int holdMs = 12000;
    // List entries (thread-list entries, floors, client threads) whose
    // record is cut so that it no longer parses.
    double malformedShare = 0.0;
    // Every moderation request answers this code ("" = off) ...
    std::string forcedModerationCode;
    // ... this many times (-1: until cleared).
    int forcedModerationCount = -1;
    // Deletions by one account closer together than this answer "4011".
    int minDeleteIntervalMs = 0;
    // The service's rate limit on deletions, per account: a deletion is
    // allowed while the account has deletions in hand; it holds at most
    // deleteBurst of them (a full hand at first) and gains
    // deleteRatePerMinute a minute. Beyond it a deletion answers "4011" and
    // costs nothing. 0: no limit.
    double deleteRatePerMinute = 0.0;
    int deleteBurst = 1;
    bool gzip = false;  // compress answers for clients that accept gzip
    PageEncoding pageEncoding = PageEncoding::Utf8;  // web HTML pages
    // Line break of the page templates; the captured live pages use "\n".
    std::string lineBreak = "\r\n";
    // Endpoints (journal names such as "web.post" or prefixes such as
    // "mod.") that latency, no-answer and malformed records apply to; empty:
    // all but the control API.
    std::vector<std::string> endpoints;
};

struct ForumSpec {
    std::string name;
    int threads = 500;
};

struct SimulatorOptions {
    uint64_t seed = 42;
    std::vector<ForumSpec> forums{{"模拟吧", 500}};
    int port = 0;  // 0: any free port; the server binds 127.0.0.1 only
    std::string clientSignKey = "tiebaclient!!!";
    // Seeded items are dated before this moment (seconds since 1970).
    int64_t seedTime = 1717214400;  // 2024-06-01 12:00 in the forum's time zone
    // Seconds since 1970 for new items and bans; default: the system clock.
    std::function<int64_t()> clock;
    // Milliseconds since 1970, for everything the simulator times (the
    // deletion limits, the journal, when spam appeared and went); when set it
    // also gives the seconds. Lets a test run minutes of moderation at once.
    std::function<int64_t()> clockMs;
    FaultSettings faults;
    double trafficPerMinute = 0.0;  // generated posts per minute
    double trafficSpamShare = 0.25;
    size_t journalCapacity = 100000;  // older entries are dropped
    int serverThreads = 0;            // 0: a default sized to the machine
    int memberPageSize = 20;
    // Threads with more replies than this cannot be deleted ("871"); 0: no limit.
    uint32_t tallThreadLimit = 0;
    // A domain of names that resolve nowhere ("korvane.test"): the service
    // settings then name the web host http://tieba.<domain> and the passport
    // host http://passport.<domain>, and the login sets BDUSS for the parent
    // domain .<domain>, as the service does. A client reaches those names
    // with the simulator as its HTTP proxy. Empty: every role answers at
    // http://127.0.0.1:PORT.
    std::string hostDomain;
};

}  // namespace forumsim
