// The pace of the operation thread on its own: the pause after a deletion
// follows the refusals and the successes, and the wait before a try again
// doubles with the refusals of one step.

#include <core/KVNOperatePace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ms = CKVNOperatePace::Duration;

TEST(OperatePace, ThePauseDoublesOnRefusalAndShrinksBackToDeleteIntervalAsDeletionsSucceed)
{
    struct Case {
        const char* name;
        Ms interval;
        // 'R' a refusal, 'S' a deletion that went through; after each, the
        // pause expected.
        std::string events;
        std::vector<Ms::rep> pauses;
    };
    const Case cases[] = {
        {"successes alone never go below DeleteInterval", Ms(2500), "SS", {2500, 2500}},
        {"doubling from twice DeleteInterval up to five minutes", Ms(2500), "RRRRRRRR",
         {5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000}},
        // Each success takes an eighth off, in whole milliseconds.
        {"shrinking by an eighth", Ms(2500), "RRSSS", {5000, 10000, 8750, 7657, 6700}},
        {"shrinking stops at DeleteInterval", Ms(2500), "RSSSSSSS", {5000, 4375, 3829, 3351, 2933, 2567, 2500, 2500}},
        {"a plan without a pause waits a second after a refusal", Ms(0), "RRSS", {1000, 2000, 1750, 1532}},
        {"a long DeleteInterval is capped at five minutes", Ms(200000), "RS", {300000, 262500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.events.size(), c.pauses.size());
        CKVNOperatePace pace;
        EXPECT_EQ(pace.Pause(c.interval), c.interval);
        for (size_t i = 0; i < c.events.size(); ++i) {
            if (c.events[i] == 'R')
                pace.Refused(c.interval);
            else
                pace.Succeeded(c.interval);
            EXPECT_EQ(pace.Pause(c.interval).count(), c.pauses[i]) << "after event " << i + 1 << " of " << c.events;
        }
    }
}

TEST(OperatePace, ThePauseIsNeverBelowTheDeleteIntervalInForce)
{
    // The plan may change between two deletions: a longer DeleteInterval
    // applies at once, a shorter one once the pause has shrunk to it.
    CKVNOperatePace pace;
    pace.Refused(Ms(2500));
    ASSERT_EQ(pace.Pause(Ms(2500)), Ms(5000));
    EXPECT_EQ(pace.Pause(Ms(60000)), Ms(60000));
    EXPECT_EQ(pace.Pause(Ms(1000)), Ms(5000));
    for (int i = 0; i < 50; ++i)
        pace.Succeeded(Ms(1000));
    EXPECT_EQ(pace.Pause(Ms(1000)), Ms(1000));
    EXPECT_EQ(pace.Pause(Ms(2500)), Ms(2500));
}

TEST(OperatePace, TheBackOffDoublesWithEachRefusalWithinOneSecondAndFiveMinutes)
{
    const struct {
        int refusals;
        Ms interval;
        Ms::rep wait;
    } cases[] = {
        {1, Ms(2500), 5000},   {2, Ms(2500), 10000},  {5, Ms(2500), 80000},  {6, Ms(2500), 160000},
        {7, Ms(2500), 300000}, {1000, Ms(2500), 300000},
        {1, Ms(0), 1000},      {4, Ms(0), 8000},      {1, Ms(400), 1000},
        {1, Ms(60000), 120000}, {2, Ms(60000), 240000}, {3, Ms(60000), 300000},
        {1, Ms(200000), 300000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKVNOperatePace::BackOff(c.refusals, c.interval).count(), c.wait)
            << c.refusals << " refusals, DeleteInterval " << c.interval.count() << " ms";
}

}  // namespace
