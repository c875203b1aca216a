// The recorder between the core events and the database.

#include "HistoryTestSupport.h"

#include <history/HistoryRecorder.h>

#include <core/CoreEvents.h>
#include <core/KVNOperate.h>
#include <core/Operation.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace history_test;

namespace {

// The clock is captured by value, so the recorder sees the same moment at each call until a test
// replaces it. Retention then depends on the numbers a test picks and not on the day it runs.
CHistoryRecorder::Settings SettingsFor(const HistoryFolder& folder, int64_t now)
{
    CHistoryRecorder::Settings settings;
    settings.path = folder.Path();
    settings.forum = QStringLiteral("测试");
    settings.now = [now] { return now; };
    return settings;
}

// The item is copied under its own type into a pointer the operation owns, so the caller's post
// stays usable for the next event. The rule travels only inside the message, worded as CoreMessage
// words it.
template <class Item>
Operation OperationOf(const Item& item, const QString& rule)
{
    Operation op(0, 0, 0, QStringLiteral("帖子标题"), std::make_unique<Item>(item));
    op.message = CoreMessage(rule);
    return op;
}

}  // namespace

// Fires the core's global events by hand, in the order of one scan pass, then reads the result
// through a separate database connection. The recorder lives in an inner block so that its end can
// be tested too.
TEST(HistoryRecorder, StoresWhatTheEventsTell)
{
    HistoryFolder folder;
    const PostInfo spam = PostOf(QStringLiteral("8"), QStringLiteral("81"), QStringLiteral("加微信领红包"), QStringLiteral("广告号"));
    const PostInfo regular = PostOf(QStringLiteral("8"), QStringLiteral("82"), QStringLiteral("问个问题"), QStringLiteral("老吧友"));
    ThreadInfo thread = core_test::Thread(QStringLiteral("8"), QStringLiteral("帖子标题"));
    {
        CHistoryRecorder recorder(SettingsFor(folder, DAY0));
        ASSERT_TRUE(recorder.Recording()) << recorder.OpenResult().error.toStdString();
        int go = 1;
        g_scanOnceStartEvent(go);
        int legal = 0;
        QString none;
        int zero = 0;
        int zeroLength = 0;
        // An item nobody objects to is announced with a zero verdict and an empty message. It
        // still has to be stored, but must stay out of the list of entries checked below.
        g_checkThreadIllegalEvent(thread, legal, none, zero, zero, zeroLength);
        // What a listener before the recorder decided.
        int flagged = 1;
        QString message = CoreMessage(QStringLiteral("微信"));
        int force = 1;
        // Position and length select the matched text within the content: in 加微信领红包, two
        // characters from index 1 are 微信, which is what matchedText must hold later.
        int pos = 1;
        int length = 2;
        g_checkPostIllegalEvent(spam, flagged, message, force, pos, length);
        g_checkPostIllegalEvent(regular, legal, none, zero, zero, zeroLength);
        // The answer and the deletion carry a fresh copy of the post, so the recorder has to find
        // the stored item from the copy and attach both to that single entry.
        g_postConfirmEvent(OperationOf(spam, QStringLiteral("微信")), CONFIRM_DECLINED);
        g_postDeleteEvent(OperationOf(spam, QStringLiteral("微信")), 1);
        g_scanOnceEndEvent();
        // The counters are compared only after the flush, since before it records may still be
        // waiting to be written.
        recorder.Flush();
        const CHistoryRecorder::Counters counters = recorder.Count();
        EXPECT_EQ(counters.written, counters.received);
        EXPECT_EQ(counters.lost, 0U);
    }
    // Gone with the recorder: nothing more is recorded.
    int result = 1;
    QString message = CoreMessage(QStringLiteral("微信"));
    int zero = 0;
    // Post 91 would be a fourth item if the destroyed recorder still listened.
    g_checkPostIllegalEvent(PostOf(QStringLiteral("9"), QStringLiteral("91"), QStringLiteral("x"), QStringLiteral("y")),
                            result, message, zero, zero, zero);

    auto db = folder.Open();
    ASSERT_TRUE(db);
    // Thread 8 and posts 81 and 82 make three items. Only post 81 was flagged, so the unfiltered
    // list has one entry.
    EXPECT_EQ(db->ItemCount(), 3);
    const std::vector<HistoryEntry> entries = db->List({});
    ASSERT_EQ(entries.size(), 1U);
    const HistoryItem& item = entries[0].item;
    EXPECT_EQ(item.object->GetContent(), QStringLiteral("加微信领红包"));
    EXPECT_EQ(item.threadTitle, QStringLiteral("帖子标题"));
    EXPECT_EQ(item.verdict.ruleName, QStringLiteral("微信"));
    EXPECT_TRUE(item.verdict.forceToConfirm);
    EXPECT_EQ(item.verdict.matchedText, QStringLiteral("微信"));
    EXPECT_EQ(entries[0].answer, HistoryAnswer::DECLINED);
    ASSERT_EQ(entries[0].operations.size(), 1U);
    EXPECT_TRUE(entries[0].operations[0].succeeded);
    const HistoryStats stats = db->Stats(std::nullopt, std::nullopt);
    EXPECT_EQ(stats.passes, 1);
    EXPECT_EQ(stats.rules.at(0).declined, 1);
}

// At day 31 the first item is 31 days old and the second 11 days old. The default retention must
// drop the one and keep the other.
TEST(HistoryRecorder, EnforcesTheRetentionAsItStarts)
{
    HistoryFolder folder;
    {
        // The block closes this connection before the recorder opens the same file, so the old
        // items are already there when it starts.
        auto db = folder.Open();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Write({Judged(PostOf(QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("旧"), QStringLiteral("甲")),
                                      QStringLiteral("规则"), DAY0),
                               Judged(PostOf(QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("新"), QStringLiteral("甲")),
                                      QStringLiteral("规则"), DAY0 + 20 * DAY)}));
    }
    CHistoryRecorder::Settings settings = SettingsFor(folder, DAY0 + 31 * DAY);
    CHistoryRecorder recorder(settings);
    ASSERT_TRUE(recorder.Recording());
    recorder.Add(HistoryPass{true, DAY0 + 31 * DAY});
    recorder.Flush();
    // At least one, because the test does not depend on how often pruning ran before the count was
    // read.
    EXPECT_GE(recorder.Count().prunes, 1U);
    auto db = folder.Open();
    const std::vector<HistoryEntry> left = db->List({});
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].item.object->GetContent(), QStringLiteral("新"));
}

TEST(HistoryRecorder, EnforcesTheRetentionAgainWhileItRuns)
{
    HistoryFolder folder;
    // Atomic because the test moves the clock while the recorder is running. Declared before the
    // recorder, it also outlives it, which the reference captured below needs.
    std::atomic<int64_t> now{DAY0};
    CHistoryRecorder::Settings settings = SettingsFor(folder, DAY0);
    settings.now = [&now] { return now.load(); };
    // A day of the program's in a moment of the test's.
    settings.pruneEvery = std::chrono::milliseconds(1);
    CHistoryRecorder recorder(settings);
    ASSERT_TRUE(recorder.Recording());
    recorder.Add(Judged(PostOf(QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("旧"), QStringLiteral("甲")),
                        QStringLiteral("规则"), DAY0));
    recorder.Flush();
    auto db = folder.Open();
    // At age zero the item must survive the frequent pruning; otherwise the wait below would end
    // at once and prove nothing.
    ASSERT_EQ(db->ItemCount(), 1);
    // Thirty-one days later the item is too old, and goes without a restart.
    now = DAY0 + 31 * DAY;
    // The wait uses the real steady clock, not the test's own. It ends as soon as the item is
    // gone, and after a minute at the latest, so a missing prune fails the check instead of
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (db->ItemCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(db->ItemCount(), 0);
}

// A recorder that failed to open must be harmless: the event returns, the flush does not wait for
// a writer, and the reason can be read from OpenResult.
TEST(HistoryRecorder, ADatabaseThatCannotBeOpenedLeavesTheScanAlone)
{
    HistoryFolder folder;
    CHistoryRecorder::Settings settings = SettingsFor(folder, DAY0);
    settings.path = QStringLiteral("/nonexistent-folder/history.sqlite");
    CHistoryRecorder recorder(settings);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(recorder.OpenResult().error.isEmpty());
    int result = 1;
    QString message = CoreMessage(QStringLiteral("微信"));
    int zero = 0;
    g_checkPostIllegalEvent(PostOf(QStringLiteral("9"), QStringLiteral("91"), QStringLiteral("x"), QStringLiteral("y")),
                            result, message, zero, zero, zero);
    recorder.Flush();
    // The event is not even counted as received, so it does not show up as a record taken in and
    // then lost.
    EXPECT_EQ(recorder.Count().received, 0U);
}
