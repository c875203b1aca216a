// The database on its own: what is written comes back through the queries,
// the retention removes the oldest, and old, damaged and foreign files are
// dealt with without losing anything.

#include "HistoryTestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace history_test;
using core_test::Lzl;
using core_test::Thread;

namespace {

// Three days of a forum: spam caught by two rules, a regular caught by
// mistake and declined, an item no rule caught.
std::vector<HistoryRecord> ThreeDays()
{
    // Later tests count on this set: five judged items, four of them caught by a rule. Post 11
    // lies in thread 1, and posts 21 and 22 in thread 2.
    const ThreadInfo spamThread = Thread(QStringLiteral("1"), QStringLiteral("加微信领红包"), QString(), QStringLiteral("广告号"));
    const PostInfo spamPost = PostOf(QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("代开发票"), QStringLiteral("广告号"));
    const PostInfo regular = PostOf(QStringLiteral("2"), QStringLiteral("21"), QStringLiteral("微信群的事"), QStringLiteral("老吧友"));
    const PostInfo clean = PostOf(QStringLiteral("2"), QStringLiteral("22"), QStringLiteral("今天天气好"), QStringLiteral("路人"));
    LzlInfo spamLzl = Lzl(QStringLiteral("3"), QStringLiteral("加微信"), QStringLiteral("广告号"));
    // The helper is not given a thread, so it is set here. The listing test expects the title of
    // thread 2 with this sub-post.
    spamLzl.tid = QStringLiteral("2");
    // Records stand in time order, with an item's verdict before the answers and requests that
    // refer to it. A pass is a pair of records, true at its start and false at its end, so there
    // are two passes. The one request that fails is the deletion of post 11.
    return {
        HistoryPass{true, DAY0},
        Judged(spamThread, QStringLiteral("微信"), DAY0 + 10),
        Requested(spamThread, HistoryAction::DELETE, true, DAY0 + 11),
        Requested(spamThread, HistoryAction::BAN, true, DAY0 + 12),
        HistoryPass{false, DAY0 + 20},
        HistoryPass{true, DAY0 + DAY},
        Judged(spamPost, QStringLiteral("发票"), DAY0 + DAY + 10, true),
        Answered(spamPost, HistoryAnswer::ACCEPTED, DAY0 + DAY + 11),
        Requested(spamPost, HistoryAction::DELETE, false, DAY0 + DAY + 12),
        Judged(regular, QStringLiteral("微信"), DAY0 + DAY + 20, true),
        Answered(regular, HistoryAnswer::DECLINED, DAY0 + DAY + 21),
        Judged(clean, QString(), DAY0 + DAY + 30),
        HistoryPass{false, DAY0 + DAY + 40},
        Judged(spamLzl, QStringLiteral("微信"), DAY0 + 2 * DAY + 10),
        Requested(spamLzl, HistoryAction::DELETE, true, DAY0 + 2 * DAY + 11),
        Requested(spamLzl, HistoryAction::BLACKLIST, true, DAY0 + 2 * DAY + 12),
    };
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// selection.
QStringList Contents(const std::vector<HistoryEntry>& entries)
{
    QStringList contents;
    for (const HistoryEntry& entry : entries)
        contents << entry.item.object->GetContent();
    return contents;
}

}  // namespace

TEST(HistoryDatabase, ListsWhatWasDoneNewestFirstWithItsReasons)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Write(ThreeDays()));

    // An empty filter lists the four caught items and leaves out post 22, which no rule caught.
    const std::vector<HistoryEntry> entries = db->List({});
    ASSERT_EQ(entries.size(), 4U);
    // The order is by time of judgement, latest first. A thread's content is its title, a line
    // break and its body, which is empty here, hence the trailing "\r\n".
    EXPECT_EQ(Contents(entries), QStringList({QStringLiteral("加微信"), QStringLiteral("微信群的事"),
                                              QStringLiteral("代开发票"), QStringLiteral("加微信领红包\r\n")}));
    const HistoryEntry& lzl = entries[0];
    EXPECT_EQ(lzl.item.verdict.ruleName, QStringLiteral("微信"));
    EXPECT_EQ(lzl.item.object->objectType, TBObject::LZL_OBJECT);
    EXPECT_EQ(lzl.item.object->authorNameShow, QStringLiteral("广告号"));
    EXPECT_EQ(lzl.item.threadTitle, QStringLiteral("标题2"));
    // Operations belong to the item they were requested for and come in the order they were made.
    ASSERT_EQ(lzl.operations.size(), 2U);
    EXPECT_EQ(lzl.operations[0].action, HistoryAction::DELETE);
    EXPECT_EQ(lzl.operations[1].action, HistoryAction::BLACKLIST);
    // Empty because the moderator was not asked about this item, which differs from having
    // declined it.
    EXPECT_FALSE(lzl.answer);
    EXPECT_EQ(entries[1].answer, HistoryAnswer::DECLINED);
    EXPECT_TRUE(entries[1].operations.empty());
    ASSERT_EQ(entries[2].operations.size(), 1U);
    // A request that failed stays in the history with its outcome instead of being dropped.
    EXPECT_FALSE(entries[2].operations[0].succeeded);
    // Compares the last two parts of the path, so the test does not depend on the address in front
    // of them.
    EXPECT_EQ(HistoryItemLink(*entries[2].item.object).section(QLatin1Char('/'), -2),
              QStringLiteral("p/1?pid=11#11"));
}

TEST(HistoryDatabase, FiltersTheList)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Write(ThreeDays()));

    struct Case {
        const char* what;
        HistoryFilter filter;
        QStringList contents;
    };
    // Starts from a default filter and changes just what the case is about, so the remaining
    // fields stay at their defaults, the limit included.
    const auto filter = [](auto change) {
        HistoryFilter f;
        change(f);
        return f;
    };
    // Conditions are combined with "and". The rule 微信 alone gives three items and the author 广告号
    // alone gives three, but two satisfy both. The deletion filter asks whether a deletion was
    // requested, so the failed one of post 11 is listed too.
    const std::vector<Case> cases = {
        {"rule", filter([](HistoryFilter& f) { f.rule = QStringLiteral("发票"); }), {QStringLiteral("代开发票")}},
        {"author by display name", filter([](HistoryFilter& f) { f.author = QStringLiteral("老吧友"); }),
         {QStringLiteral("微信群的事")}},
        {"author by user name", filter([](HistoryFilter& f) { f.author = QStringLiteral("user_老吧友"); }),
         {QStringLiteral("微信群的事")}},
        {"deleted, failed or not", filter([](HistoryFilter& f) { f.action = HistoryAction::DELETE; }),
         {QStringLiteral("加微信"), QStringLiteral("代开发票"), QStringLiteral("加微信领红包\r\n")}},
        {"banned", filter([](HistoryFilter& f) { f.action = HistoryAction::BAN; }), {QStringLiteral("加微信领红包\r\n")}},
        {"blacklisted", filter([](HistoryFilter& f) { f.action = HistoryAction::BLACKLIST; }), {QStringLiteral("加微信")}},
        {"ignored", filter([](HistoryFilter& f) { f.action = HistoryAction::IGNORED; }), {QStringLiteral("微信群的事")}},
        {"since the second day", filter([](HistoryFilter& f) { f.since = DAY0 + DAY; }),
         {QStringLiteral("加微信"), QStringLiteral("微信群的事"), QStringLiteral("代开发票")}},
        {"until the second day", filter([](HistoryFilter& f) { f.until = DAY0 + DAY; }), {QStringLiteral("加微信领红包\r\n")}},
        {"the newest two", filter([](HistoryFilter& f) { f.limit = 2; }), {QStringLiteral("加微信"), QStringLiteral("微信群的事")}},
        {"rule and author", filter([](HistoryFilter& f) {
             f.rule = QStringLiteral("微信");
             f.author = QStringLiteral("广告号");
         }),
         {QStringLiteral("加微信"), QStringLiteral("加微信领红包\r\n")}},
        // Values are bound, never spliced into the SQL.
        {"a quote in the author", filter([](HistoryFilter& f) { f.author = QStringLiteral("x' OR '1'='1"); }), {}},
        {"a quote in the rule", filter([](HistoryFilter& f) { f.rule = QStringLiteral("\" OR 1=1 --"); }), {}},
    };
    // The list is compared whole, so a surplus item fails the case just like a missing one.
    for (const Case& c : cases)
        EXPECT_EQ(Contents(db->List(c.filter)), c.contents) << c.what;
}

TEST(HistoryDatabase, CountsPerRuleAndPerDay)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Write(ThreeDays()));

    // Without bounds the statistics cover the whole history.
    const HistoryStats stats = db->Stats(std::nullopt, std::nullopt);
    // Post 22 matched no rule, so it adds no entry here and shows in the judged total alone. The
    // rule with more hits comes first: three against one.
    ASSERT_EQ(stats.rules.size(), 2U);
    const HistoryRuleStats& weixin = stats.rules[0];
    EXPECT_EQ(weixin.ruleName, QStringLiteral("微信"));
    // Thread 1, post 21 and the sub-post. Of these post 21 was put to the moderator, who declined
    // it, and the other two were deleted.
    EXPECT_EQ(weixin.hits, 3);
    EXPECT_EQ(weixin.forcedConfirmations, 1);
    EXPECT_EQ(weixin.confirmed, 0);
    EXPECT_EQ(weixin.declined, 1);
    EXPECT_EQ(weixin.deleted, 2);
    EXPECT_EQ(weixin.bans, 1);
    EXPECT_EQ(weixin.blacklisted, 1);
    EXPECT_EQ(weixin.failedRequests, 0);
    const HistoryRuleStats& invoice = stats.rules[1];
    EXPECT_EQ(invoice.ruleName, QStringLiteral("发票"));
    EXPECT_EQ(invoice.hits, 1);
    EXPECT_EQ(invoice.forcedConfirmations, 1);
    EXPECT_EQ(invoice.confirmed, 1);
    // The moderator accepted, but the request failed: it counts under failedRequests and not under
    // deleted.
    EXPECT_EQ(invoice.deleted, 0);
    EXPECT_EQ(invoice.failedRequests, 1);
    // Counts judged items whether or not a rule caught them, so post 22 is included.
    EXPECT_EQ(stats.judged, 5);
    EXPECT_EQ(stats.passes, 2);

    std::vector<std::tuple<int, QString, int64_t>> days;
    for (const HistoryDayHits& day : stats.days)
        days.emplace_back(day.day, day.ruleName, day.hits);
    // Days are numbers of the form year, month, day, and the rows are sorted by day and then by
    // rule. The second day has a row for each of its two rules; a day without hits for a rule has
    // no row.
    EXPECT_EQ(days, (std::vector<std::tuple<int, QString, int64_t>>{{20261201, QStringLiteral("微信"), 1},
                                                                    {20261202, QStringLiteral("发票"), 1},
                                                                    {20261202, QStringLiteral("微信"), 1},
                                                                    {20261203, QStringLiteral("微信"), 1}}));

    // The lower bound leaves just the sub-post, judged ten seconds into the third day.
    const HistoryStats lastDay = db->Stats(DAY0 + 2 * DAY, std::nullopt);
    ASSERT_EQ(lastDay.rules.size(), 1U);
    EXPECT_EQ(lastDay.rules[0].hits, 1);
    EXPECT_EQ(lastDay.judged, 1);
}

TEST(HistoryDatabase, AnItemJudgedAgainIsStoredOnceAndKeepsItsFirstCatch)
{
    struct Case {
        const char* what;
        QString firstRule;
        QString secondRule;
        // What the stored item shows afterwards.
        QString rule;
        // Shows which of the two readings was stored, since they are two days apart.
        int64_t judgedAt;
        QString content;
    };
    const QString caught = QStringLiteral("加微信");
    const QString reread = QStringLiteral("加微信 看主页");
    // A first catch wins as a whole: rule, time and content all stay from the first reading. If
    // the first reading caught nothing, the second one replaces all three, whether or not it
    // caught something.
    const std::vector<Case> cases = {
        {"caught, then caught by another rule", QStringLiteral("旧规则"), QStringLiteral("新规则"), QStringLiteral("旧规则"),
         DAY0, caught},
        {"caught, then no rule catches it", QStringLiteral("旧规则"), QString(), QStringLiteral("旧规则"), DAY0, caught},
        {"not caught, then caught", QString(), QStringLiteral("新规则"), QStringLiteral("新规则"), DAY0 + 2 * DAY, reread},
        {"not caught either time", QString(), QString(), QString(), DAY0 + 2 * DAY, reread},
    };
    for (const Case& c : cases) {
        HistoryFolder folder;
        auto db = folder.Open();
        ASSERT_TRUE(db) << c.what;
        PostInfo post = PostOf(QStringLiteral("5"), QStringLiteral("51"), caught, QStringLiteral("甲"));
        HistoryJudged first = Judged(post, c.firstRule, DAY0);
        if (!c.firstRule.isEmpty()) {
            // The match is "加微", the first two units of the first content. The second verdict does
            // not get these values, so they can be told apart afterwards.
            first.verdict.pos = 0;
            first.verdict.length = 2;
            first.verdict.matchedText = QStringLiteral("加微");
        }
        ASSERT_TRUE(db->Write({first})) << c.what;
        // The ids stay the same and just the text changes, so the second write concerns the same
        // item.
        post.content = reread;
        ASSERT_TRUE(db->Write({Judged(post, c.secondRule, DAY0 + 2 * DAY)})) << c.what;

        EXPECT_EQ(db->ItemCount(), 1) << c.what;
        std::vector<HistoryItem> items;
        // Returning true asks for the next item; returning false would end the walk. Unlike List,
        // this also delivers items that no rule caught.
        db->ForEachItem(std::nullopt, std::nullopt, [&](HistoryItem&& item) {
            items.push_back(std::move(item));
            return true;
        });
        ASSERT_EQ(items.size(), 1U) << c.what;
        const HistoryVerdict& verdict = items[0].verdict;
        EXPECT_EQ(verdict.flagged, !c.rule.isEmpty()) << c.what;
        EXPECT_EQ(verdict.ruleName, c.rule) << c.what;
        EXPECT_EQ(verdict.judgedAt, c.judgedAt) << c.what;
        EXPECT_EQ(items[0].object->GetContent(), c.content) << c.what;
        // Position and length refer to the content they were found in, so they have to be kept
        // together with it.
        if (c.rule == c.firstRule && !c.rule.isEmpty()) {
            EXPECT_EQ(verdict.matchedText, QStringLiteral("加微")) << c.what;
            EXPECT_EQ(verdict.pos, 0) << c.what;
            EXPECT_EQ(verdict.length, 2) << c.what;
        }
        // An item without a catch is stored and counted, but the list does not show it.
        EXPECT_EQ(db->List({}).size(), c.rule.isEmpty() ? 0U : 1U) << c.what;
    }
}

// A declined sub-post stays on the forum, and every new reply to its thread
// has it read and judged again: on a later day, and after the moderator has
// dropped the rule that caught it.
TEST(HistoryDatabase, ADeclinedSubPostReadAgainStaysCountedOnItsDayAndRule)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    LzlInfo lzl = Lzl(QStringLiteral("8"), QStringLiteral("微信群的事"), QStringLiteral("老吧友"));
    lzl.tid = QStringLiteral("2");
    // Verdict and answer may come in one batch, as long as the answer follows the verdict it
    // refers to.
    ASSERT_TRUE(db->Write({Judged(lzl, QStringLiteral("微信"), DAY0),
                           Answered(lzl, HistoryAnswer::DECLINED, DAY0 + 5)}));
    // Day three: read again with the rule still there, then with it gone.
    ASSERT_TRUE(db->Write({Judged(lzl, QStringLiteral("微信"), DAY0 + 2 * DAY)}));
    // An empty rule name stands for a reading that caught nothing. It must not wipe out the
    // earlier catch.
    ASSERT_TRUE(db->Write({Judged(lzl, QString(), DAY0 + 2 * DAY + 60)}));

    const HistoryStats stats = db->Stats(std::nullopt, std::nullopt);
    ASSERT_EQ(stats.rules.size(), 1U);
    EXPECT_EQ(stats.rules[0].ruleName, QStringLiteral("微信"));
    // Three readings, but one hit: hits count stored items, not judgements.
    EXPECT_EQ(stats.rules[0].hits, 1);
    EXPECT_EQ(stats.rules[0].declined, 1);
    ASSERT_EQ(stats.days.size(), 1U);
    EXPECT_EQ(stats.days[0].day, 20261201);
    EXPECT_EQ(stats.days[0].hits, 1);

    // The first day has it, with its answer; the span of the re-reading does not.
    const HistoryStats firstDay = db->Stats(DAY0 - 60, DAY0 + DAY);
    ASSERT_EQ(firstDay.rules.size(), 1U);
    EXPECT_EQ(firstDay.rules[0].declined, 1);
    // The item keeps the time of its first catch, so it does not show up in a span that contains
    // the re-readings alone.
    EXPECT_TRUE(db->Stats(DAY0 + DAY, std::nullopt).rules.empty());
    HistoryFilter fromDayTwo;
    fromDayTwo.since = DAY0 + DAY;
    EXPECT_TRUE(db->List(fromDayTwo).empty());

    HistoryFilter ignored;
    ignored.action = HistoryAction::IGNORED;
    const std::vector<HistoryEntry> entries = db->List(ignored);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].item.verdict.ruleName, QStringLiteral("微信"));
    EXPECT_EQ(entries[0].item.verdict.judgedAt, DAY0);
    // The later writes must not cut the answer off from the item, or it would vanish from the
    // ignored ones.
    EXPECT_EQ(entries[0].answer, HistoryAnswer::DECLINED);
}

TEST(HistoryDatabase, EachForumSeesItsOwnItems)
{
    HistoryFolder folder;
    const PostInfo post = PostOf(QStringLiteral("5"), QStringLiteral("51"), QStringLiteral("加微信"), QStringLiteral("甲"));
    // The temporary database is closed at the end of the statement, so each line here works on a
    // freshly opened file.
    ASSERT_TRUE(folder.Open(QStringLiteral("甲吧"))->Write({Judged(post, QStringLiteral("甲"), DAY0)}));
    // The ids are the same as before. The forum is part of an item's identity, so this adds a
    // second item instead of meeting the first.
    ASSERT_TRUE(folder.Open(QStringLiteral("乙吧"))->Write({Judged(post, QStringLiteral("乙"), DAY0)}));
    EXPECT_EQ(folder.Open(QStringLiteral("甲吧"))->List({}).at(0).item.verdict.ruleName, QStringLiteral("甲"));
    EXPECT_EQ(folder.Open(QStringLiteral("乙吧"))->ItemCount(), 1);
    // Opened without a forum name, the database covers the items of both.
    EXPECT_EQ(folder.Open(QString())->ItemCount(), 2);
}

TEST(HistoryDatabase, RetentionRemovesTheItemsOlderThanItsDays)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Write(ThreeDays()));
    HistoryRetention retention;
    retention.days = 2;
    // Zero switches the size limit off, so the age alone decides here; the size test below does
    // the reverse with days.
    retention.maxBytes = 0;
    // Two days back from the end of the third day reaches into the second.
    const HistoryPruneResult pruned = db->Prune(retention, DAY0 + 3 * DAY);
    // Two days before DAY0 + 3 * DAY is DAY0 + DAY. Thread 1, judged at DAY0 + 10, is older than
    // that, and the other four items are later.
    EXPECT_EQ(pruned.failed, HistoryPruneStep::NONE) << pruned.error.toStdString();
    EXPECT_EQ(pruned.itemsRemoved, 1);
    // Shows the three remaining items that a rule caught. Post 22 is still stored as well, but is
    // not listed.
    EXPECT_EQ(Contents(db->List({})),
              QStringList({QStringLiteral("加微信"), QStringLiteral("微信群的事"), QStringLiteral("代开发票")}));
    // The deleted thread's operations went with it.
    EXPECT_EQ(db->Stats(std::nullopt, std::nullopt).rules[0].bans, 0);
    // Passes are pruned by age too: the first day's goes, the second day's stays.
    EXPECT_EQ(db->Stats(std::nullopt, std::nullopt).passes, 1);
}

TEST(HistoryDatabase, TheSizeCapRemovesTheOldestUntilTheFileFits)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    std::vector<HistoryRecord> batch;
    // Items are one second apart, so the time of judgement also gives the index, which the checks
    // at the end use.
    for (int i = 0; i < 4000; ++i) {
        // Text that does not compress away: the file must grow.
        QString text;
        // The characters run from 0x4e00 over 20000 code points, so each fits into one QChar.
        for (int c = 0; c < 200; ++c)
            text += QChar(0x4e00 + (i * 7919 + c * 104729) % 20000);
        // One item in three is caught by a rule. The size cap has to remove both kinds strictly by
        // age.
        batch.push_back(Judged(PostOf(QString::number(i / 10), QString::number(i), text, QStringLiteral("甲")),
                               i % 3 == 0 ? QStringLiteral("规则") : QString(), DAY0 + i));
    }
    ASSERT_TRUE(db->Write(batch));
    const int64_t full = db->SizeBytes();
    // Makes sure the file is large enough for half its size to be a limit that pruning can reach
    // by removing items.
    ASSERT_GT(full, 1 << 20);

    HistoryRetention retention;
    retention.days = 0;
    retention.maxBytes = full / 2;
    const HistoryPruneResult pruned = db->Prune(retention, DAY0 + 4000);
    EXPECT_GT(pruned.itemsRemoved, 0);
    // Removing rows is not enough; the size the database reports has to drop below the limit as
    // well.
    EXPECT_LE(db->SizeBytes(), retention.maxBytes);
    EXPECT_EQ(pruned.bytesAfter, db->SizeBytes());
    // What is left is the newest, with none missing.
    std::vector<int64_t> judged;
    db->ForEachItem(std::nullopt, std::nullopt, [&](HistoryItem&& item) {
        judged.push_back(item.verdict.judgedAt);
        return true;
    });
    // Items come oldest first. If 2100 were removed, 1900 must be left, running from DAY0 + 2100
    // to DAY0 + 3999. Count, front and back together show that no newer item went before an older
    // one.
    ASSERT_EQ(int64_t(judged.size()), 4000 - pruned.itemsRemoved);
    EXPECT_EQ(judged.front(), DAY0 + pruned.itemsRemoved);
    EXPECT_EQ(judged.back(), DAY0 + 3999);
}

TEST(HistoryDatabase, PruneAllEmptiesEveryForum)
{
    HistoryFolder folder;
    ASSERT_TRUE(folder.Open(QStringLiteral("甲吧"))->Write(ThreeDays()));
    auto db = folder.Open(QStringLiteral("乙吧"));
    ASSERT_TRUE(db->Write(ThreeDays()));
    const HistoryPruneResult pruned = db->PruneAll();
    EXPECT_EQ(pruned.failed, HistoryPruneStep::NONE) << pruned.error.toStdString();
    // Five items from each of the two forums, though the database was opened for one of them.
    // Items without a catch count as well.
    EXPECT_EQ(pruned.itemsRemoved, 10);
    EXPECT_EQ(folder.Open(QString())->ItemCount(), 0);
    // Nothing of the posts is left in the file's bytes either.
    QFile file(folder.Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SQLite can leave the contents of deleted rows in unused pages, so counting rows would not
    // show this; the raw bytes have to be searched.
    EXPECT_FALSE(file.readAll().contains(QStringLiteral("广告号").toUtf8()));
}

// What another connection to the file holds stops a pruning short; the
// result tells which step did not complete and how many items are gone.
// Each case waits for the connection's busy timeout before it gives up.
TEST(HistoryDatabase, APruningStoppedShortSaysWhatItDidAndDidNot)
{
    // What the second connection does meanwhile: it holds the write lock, or it is in the middle
    // of a read.
    enum class Other { WRITING, READING };
    struct Case {
        const char* what;
        Other other;
        // Selects PruneAll; otherwise Prune is called with the retention below.
        bool all;
        HistoryPruneStep failed;
        int64_t removed;
        // Items left once the other connection is done.
        int64_t left;
    };
    // A writer blocks the first deletion, so all five items remain. A reader does not block
    // deletions in write-ahead mode, so the five are gone, but the log cannot be brought back
    // fully into the file while the reader still needs its snapshot.
    const std::vector<Case> cases = {
        {"emptying while a scan writes", Other::WRITING, true, HistoryPruneStep::REMOVE, 0, 5},
        {"pruning while a scan writes", Other::WRITING, false, HistoryPruneStep::REMOVE, 0, 5},
        // The items are gone, but the rewritten file waits in the write-ahead log.
        {"emptying while the statistics window reads", Other::READING, true, HistoryPruneStep::CHECKPOINT, 5, 0},
    };
    HistoryRetention retention;
    retention.days = 2;
    retention.maxBytes = 0;
    for (const Case& c : cases) {
        HistoryFolder folder;
        auto db = folder.Open();
        ASSERT_TRUE(db) << c.what;
        ASSERT_TRUE(db->Write(ThreeDays())) << c.what;
        // Shared by both branches, because it has to be called at a different moment in each.
        const auto prune = [&] { return c.all ? db->PruneAll() : db->Prune(retention, DAY0 + 3 * DAY); };
        HistoryPruneResult pruned;
        if (c.other == Other::WRITING) {
            sqlite3* writer = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.Path()).constData(), &writer), SQLITE_OK) << c.what;
            // IMMEDIATE takes the write lock at once. A plain BEGIN would take no lock until its
            // first statement, and the pruning would go through.
            ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << c.what;
            pruned = prune();
            // Gives up the lock without having changed anything, so the count below shows the work
            // of the pruning alone.
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
        } else {
            // A read under way keeps its snapshot of the file until it ends.
            auto reader = folder.Open(QString());
            ASSERT_TRUE(reader) << c.what;
            // The pruning runs inside the callback because the read is open just for that time.
            // Returning false ends the walk after the first item, so it runs once.
            reader->ForEachItem(std::nullopt, std::nullopt, [&](HistoryItem&&) {
                pruned = prune();
                return false;
            });
        }
        EXPECT_EQ(pruned.failed, c.failed) << c.what;
        // Tells the caller that another connection was in the way, so trying again later can help.
        EXPECT_TRUE(pruned.busy) << c.what;
        EXPECT_FALSE(pruned.error.isEmpty()) << c.what;
        EXPECT_EQ(pruned.itemsRemoved, c.removed) << c.what;
        // Read after the other connection has finished, so it shows what is really stored.
        EXPECT_EQ(db->ItemCount(), c.left) << c.what;
    }
}

TEST(HistoryDatabase, EmptyingAgainOnceTheReaderIsDoneLeavesNoTextOnTheDisk)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Write(ThreeDays()));
    {
        auto reader = folder.Open(QString());
        ASSERT_TRUE(reader);
        reader->ForEachItem(std::nullopt, std::nullopt, [&](HistoryItem&&) {
            // At this point the items are deleted, but their text may still be in the file,
            // because the checkpoint did not complete.
            EXPECT_EQ(db->PruneAll().failed, HistoryPruneStep::CHECKPOINT);
            return false;
        });
    }
    // With nothing left to remove, the call must still carry out the remaining steps. A shortcut
    // for an empty history would leave the old text on the disk.
    const HistoryPruneResult again = db->PruneAll();
    EXPECT_EQ(again.failed, HistoryPruneStep::NONE) << again.error.toStdString();
    EXPECT_EQ(again.itemsRemoved, 0);
    QByteArray bytes;
    // The text could be in the main file or in the log, so both are searched.
    for (const QString& file : {folder.Path(), folder.Path() + QStringLiteral("-wal")}) {
        QFile data(file);
        // The log may be absent, in which case it is passed over. The check for empty bytes below
        // makes sure that something was read.
        if (data.open(QIODevice::ReadOnly))
            bytes += data.readAll();
    }
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains(QStringLiteral("广告号").toUtf8()));
    EXPECT_FALSE(bytes.contains(QStringLiteral("微信群的事").toUtf8()));
}

TEST(HistoryDatabase, TheFileIsTheOwnersAlone)
{
    HistoryFolder folder;
    auto db = folder.Open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Write(ThreeDays()));
    // The database stays open during the loop, since the log is normally removed when the last
    // connection closes. The log holds the same texts as the file and needs the same permissions.
    for (const QString& file : {folder.Path(), folder.Path() + QStringLiteral("-wal")}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0) << file.toStdString();
        // The mask keeps the permission bits and drops the file type. 0600 is reading and writing
        // for the owner and nothing for anyone else.
        EXPECT_EQ(info.st_mode & 0777, 0600U) << file.toStdString();
    }
}

TEST(HistoryDatabase, AFileOfTheFirstSchemaIsMigratedWithItsItems)
{
    HistoryFolder folder;
    {
        // As the first schema's build left it: no day, no matched text, no passes.
        sqlite3* db = nullptr;
        // Built through SQLite directly, because CHistoryDatabase creates files of its current
        // schema.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.Path()).constData(), &db), SQLITE_OK);
        // user_version carries the schema number that the migration starts from. The one item is
        // marked as caught, and its action has kind 1 and result 1.
        const char* sql =
            "PRAGMA application_id = 1263947336; PRAGMA user_version = 1;"
            "CREATE TABLE items(id INTEGER PRIMARY KEY, forum TEXT NOT NULL, kind INTEGER NOT NULL, tid TEXT NOT NULL,"
            " pid TEXT NOT NULL DEFAULT '', cid TEXT NOT NULL DEFAULT '', floor TEXT NOT NULL DEFAULT '',"
            " title TEXT NOT NULL DEFAULT '', author_name TEXT NOT NULL DEFAULT '', author_show TEXT NOT NULL DEFAULT '',"
            " author_id TEXT NOT NULL DEFAULT '', author_portrait TEXT NOT NULL DEFAULT '', level TEXT NOT NULL DEFAULT '',"
            " reply_num TEXT NOT NULL DEFAULT '', last_replyer TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL DEFAULT 0,"
            " body BLOB, judged INTEGER NOT NULL, flagged INTEGER NOT NULL DEFAULT 0, rule TEXT NOT NULL DEFAULT '',"
            " message TEXT NOT NULL DEFAULT '', force_confirm INTEGER NOT NULL DEFAULT 0, pos INTEGER NOT NULL DEFAULT 0,"
            " length INTEGER NOT NULL DEFAULT 0, UNIQUE(forum, kind, tid, pid, cid));"
            "CREATE INDEX items_judged ON items(judged);"
            "CREATE TABLE actions(id INTEGER PRIMARY KEY, item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,"
            " kind INTEGER NOT NULL, result INTEGER NOT NULL, at INTEGER NOT NULL);"
            "CREATE INDEX actions_item ON actions(item);"
            "INSERT INTO items(forum, kind, tid, pid, author_show, judged, flagged, rule)"
            " VALUES('测试', 1, '7', '71', '广告号', 1796097600, 1, '微信');"
            "INSERT INTO actions(item, kind, result, at) VALUES(1, 1, 1, 1796097601);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Closed before the history is opened, so that no second connection is in the way of the
        // migration.
        sqlite3_close(db);
    }
    CHistoryDatabase::OpenReport report;
    auto db = folder.Open(QStringLiteral("测试"), &report);
    ASSERT_TRUE(db) << report.error.toStdString();
    EXPECT_EQ(report.migratedFrom, 1);
    EXPECT_TRUE(report.damagedCopy.isEmpty());
    const HistoryStats stats = db->Stats(std::nullopt, std::nullopt);
    ASSERT_EQ(stats.rules.size(), 1U);
    // The stored kind 1 with result 1 has to be read as a successful deletion. Renumbering the
    // actions would change the meaning of old files.
    EXPECT_EQ(stats.rules[0].deleted, 1);
    ASSERT_EQ(stats.days.size(), 1U);
    // The old table has no day, so the migration has to derive it from the time of judgement.
    EXPECT_EQ(stats.days[0].day, 20261201);
    // And it takes what the new schema adds.
    ASSERT_TRUE(db->Write({HistoryPass{true, DAY0 + 1}}));
    EXPECT_EQ(db->Stats(std::nullopt, std::nullopt).passes, 1);
    db.reset();
    // Opening the migrated file again must neither lose nor double the item.
    EXPECT_EQ(folder.Open(QStringLiteral("测试"), &report)->ItemCount(), 1);
    // The same report object is used again, so Open has to reset the 1 left from the first time.
    // Zero means that no migration took place.
    EXPECT_EQ(report.migratedFrom, 0);
}

TEST(HistoryDatabase, ADamagedFileIsMovedAsideAndANewOneStarted)
{
    HistoryFolder folder;
    // Begins like an SQLite file, but the zero byte that ends the real header text is missing, so
    // SQLite does not accept it as a database.
    const QByteArray garbage = QByteArray("SQLite format 3") + QByteArray(4096, '\x5a');
    // The second round finds the first damaged copy still there and has to choose another name
    // instead of overwriting it.
    for (const QString& kept : {folder.Path() + QStringLiteral(".damaged"), folder.Path() + QStringLiteral(".damaged.2")}) {
        {
            QFile file(folder.Path());
            // In the second round this overwrites the working database that the first round left
            // behind.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbage);
        }
        CHistoryDatabase::OpenReport report;
        auto db = folder.Open(QStringLiteral("测试"), &report);
        ASSERT_TRUE(db) << report.error.toStdString();
        EXPECT_EQ(report.damagedCopy, kept);
        QFile copy(kept);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The damaged file is kept byte for byte, so something may still be recovered from it.
        EXPECT_EQ(copy.readAll(), garbage);
        // The replacement must be a complete database that takes records at once.
        ASSERT_TRUE(db->Write(ThreeDays()));
        EXPECT_EQ(db->List({}).size(), 4U);
    }
}

// A sound history this process cannot read at the moment is no damaged one:
// the open fails and says why, and the file stays where it is. A companion
// file SQLite will not open (it follows no link there) fails the first read
// with SQLITE_CANTOPEN, whoever runs the test.
TEST(HistoryDatabase, AHistoryThatCannotBeOpenedIsLeftWhereItIs)
{
    for (const QString& companion : {QStringLiteral("-shm"), QStringLiteral("-wal")}) {
        HistoryFolder folder;
        // The temporary database is closed at the end of the statement, so the records are in the
        // main file before its bytes are read.
        ASSERT_TRUE(folder.Open()->Write(ThreeDays()));
        const QByteArray before = [&] {
            QFile file(folder.Path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // A failed read gives an empty array. Without this check, two failed reads would compare
        // as equal further down.
        ASSERT_FALSE(before.isEmpty());
        const QString link = folder.Path() + companion;
        // A companion file left over would prevent the link from being created. If there is none,
        // the call fails without consequence.
        QFile::remove(link);
        // The link points to a file that does not exist.
        ASSERT_TRUE(QFile::link(folder.Path() + QStringLiteral(".nowhere"), link));

        CHistoryDatabase::OpenReport report;
        EXPECT_FALSE(folder.Open(QStringLiteral("测试"), &report)) << companion.toStdString();
        // The message has to name the file, so the user knows which one could not be opened.
        EXPECT_TRUE(report.error.contains(folder.Path())) << report.error.toStdString();
        EXPECT_TRUE(report.damagedCopy.isEmpty()) << report.damagedCopy.toStdString();
        // Checked on the disk as well as in the report, in case the file was moved without being
        // mentioned.
        EXPECT_FALSE(QFileInfo::exists(folder.Path() + QStringLiteral(".damaged"))) << companion.toStdString();
        QFile file(folder.Path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE, so a failure prints this short text and not the contents of
        // two database files.
        EXPECT_TRUE(file.readAll() == before) << "the file changed with " << companion.toStdString();

        // Once the obstacle is gone the history is all there.
        ASSERT_TRUE(QFile::remove(link));
        auto db = folder.Open(QStringLiteral("测试"), &report);
        ASSERT_TRUE(db) << report.error.toStdString();
        // The same report and path are used again, now without the link, and the four listed items
        // must be back.
        EXPECT_EQ(db->List({}).size(), 4U) << companion.toStdString();
    }
}

TEST(HistoryDatabase, AFileOfANewerSchemaIsLeftAsItIs)
{
    HistoryFolder folder;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.Path()).constData(), &db), SQLITE_OK);
        // A version far above the current one, with a table the present code knows nothing about.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA application_id = 1263947336; PRAGMA user_version = 99;"
                               "CREATE TABLE future(x); INSERT INTO future VALUES(42);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray before = [&] {
        QFile file(folder.Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    CHistoryDatabase::OpenReport report;
    EXPECT_FALSE(folder.Open(QStringLiteral("测试"), &report));
    // Refusing is not enough: the caller needs a reason to show.
    EXPECT_FALSE(report.error.isEmpty());
    QFile file(folder.Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Opening must check the version before it changes anything. Even switching the journal mode
    // would rewrite bytes in the header and fail here.
    EXPECT_EQ(file.readAll(), before);
}
