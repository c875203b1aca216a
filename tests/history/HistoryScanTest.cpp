// The recorder beside both engines moderating a seeded forum of the
// simulator: what the history keeps is what the service was asked to do and
// what the log says, item for item.

#include "../core/CoreTestSupport.h"
#include "../core/EngineTestSupport.h"

#include <history/HistoryDatabase.h>
#include <history/HistoryRecorder.h>
#include <history/HistoryReplay.h>

#include <core/KeywordCondition.h>

#include <helper/Encoding.h>

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace engine_test;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

// The rule whose catches the moderator declines: his regulars write like that.
const QString DECLINED_RULE = QStringLiteral("关键词 1");

// Joins a simulated forum, the scan, the operation queue and a recorder writing to a temporary
// file. The tests run whole passes and compare the database with what the simulator and the log
// report independently.
class HistoryScanTest : public ::testing::Test {
protected:
    HistoryScanTest()
    {
        // Rules written from what the simulator's spam is made of.
        const forumsim::SpamProfile spam = world.sim.Spam();
        // Held to the end of the constructor, because the rules and switches set below are options
        // shared with the engines.
        std::lock_guard<std::mutex> lock(world.config.m_optionsLock);
        int n = 0;
        // Names are numbered from 1, so the first keyword becomes 关键词 1, the rule named by
        // DECLINED_RULE. It is also the front rule that is made to ask always.
        for (const std::string& keyword : spam.keywords)
            world.config.m_illegalRules->push_back(core_test::MakeRule<CIllegalRule>(
                QStringLiteral("关键词 %1").arg(++n), {core_test::Keyword(CKeywordParam::ALL_CONTENT, Q(keyword))}));
        n = 0;
        for (const std::string& pattern : spam.patterns)
            world.config.m_illegalRules->push_back(core_test::MakeRule<CIllegalRule>(
                QStringLiteral("正则 %1").arg(++n), {core_test::Keyword(CKeywordParam::ALL_CONTENT, Q(pattern), true)}));
        // One rule always asks.
        world.config.m_illegalRules->front().m_forceToConfirm = 1;
        *world.config.m_delete = 1;
        *world.config.m_banID = 1;
        *world.config.m_banTrigCount = 2;
        *world.config.m_threadCount = 4;
    }

    // Must be called before Pass, since the recorder only learns of events fired while it exists.
    // The caller owns it and can keep it alive while reading the database.
    std::unique_ptr<CHistoryRecorder> StartRecorder()
    {
        CHistoryRecorder::Settings settings;
        settings.path = folder.filePath(QStringLiteral("history.sqlite"));
        settings.forum = Q(world.sim.Forum().name);
        // Small batches: a pass writes many of them.
        settings.batchRecords = 16;
        return std::make_unique<CHistoryRecorder>(std::move(settings));
    }

    // Deletions and bans go through a queue that outlasts the scan, so the queue is drained before
    // returning. Tests flush the recorder after this, when the outcomes have been announced. A
    // failed drain only leaves this helper; the test goes on, marked as failed.
    void Pass()
    {
        RunPasses(*scan, 1);
        ASSERT_TRUE(drain.Drain(CKVNOperate::GetInstance()));
    }

    // Opens a connection of its own with the path and forum name StartRecorder used, so the tests
    // see what was really written and not the recorder's memory.
    std::unique_ptr<CHistoryDatabase> Database() const
    {
        return CHistoryDatabase::Open(folder.filePath(QStringLiteral("history.sqlite")), Q(world.sim.Forum().name),
                                      nullptr);
    }

    // Returns copies taken under the lock. A test can then remove rules for a replay without
    // touching the configuration the engines use.
    HistoryReplayRules PlanRules()
    {
        std::lock_guard<std::mutex> lock(world.config.m_optionsLock);
        return {*world.config.m_trustedRules, *world.config.m_illegalRules, *world.config.m_trustedThreads};
    }

    EngineWorld world{EngineWorld::Options(40)};
    QTemporaryDir folder;
    OperationDrain drain;
    // Declared last, so the scan is built once the world is configured and is destroyed before it.
    std::unique_ptr<TestScan> scan = std::make_unique<TestScan>();
};

// What the simulator's journal writes for a deletion of the item.
std::string DeletionOf(const TBObject& object)
{
    switch (object.objectType) {
    case TBObject::THREAD_OBJECT:
        return "deleted thread " + S(object.tid);
    case TBObject::POST_OBJECT: {
        const auto& post = static_cast<const PostInfo&>(object);
        // The first floor is the opening post, and deleting it removes the thread. The simulator
        // then reports the thread, not the post.
        return post.floor == QLatin1String("1") ? "deleted thread " + S(object.tid) : "deleted post " + S(post.pid);
    }
    case TBObject::LZL_OBJECT:
        return "deleted sub-post " + S(static_cast<const LzlInfo&>(object).commentId);
    }
    // Reached only for an object type not named above; the empty text matches no deletion in the
    // journal.
    return {};
}

}  // namespace

TEST_F(HistoryScanTest, StoresExactlyWhatTheEnginesDidAndTheLogSays)
{
    *world.config.m_confirm = 1;
    // The message is HTML, so the rule name is escaped before comparing. Testing the end of the
    // message keeps similar names apart: one ending in 关键词 11 contains 关键词 1 but does not end with
    // it.
    Listening answer(g_comfirmEvent, [](const Operation& op, int& result) {
        result = op.message.endsWith(HTMLEscape(DECLINED_RULE)) ? 0 : 1;
    });
    const std::unique_ptr<CHistoryRecorder> recorder = StartRecorder();
    ASSERT_TRUE(recorder->Recording()) << S(recorder->OpenResult().error);
    Pass();
    recorder->Flush();
    EXPECT_EQ(recorder->Count().lost, 0U);

    const auto db = Database();
    ASSERT_TRUE(db);
    const std::vector<HistoryEntry> entries = db->List({});
    ASSERT_FALSE(entries.empty());

    // Every verdict of the log, with its rule, and no other.
    std::vector<std::string> logged;
    // Everything after the marker is the rule name, which is unescaped to match the plain name in
    // the database.
    for (const QString& line : world.log.LinesWith(QStringLiteral("触发违规规则")))
        logged.push_back(S(HTMLUnescape(line.section(QStringLiteral("触发违规规则 </font>"), 1))));
    std::vector<std::string> stored;
    for (const HistoryEntry& entry : entries)
        stored.push_back(S(entry.item.verdict.ruleName));
    // The order may differ but the number of repeats may not: a rule logged five times must be
    // stored five times.
    EXPECT_THAT(stored, UnorderedElementsAreArray(logged));

    // Every deletion and ban the service was asked for, and no other.
    std::vector<std::string> deletions;
    // A set, because an author with several flagged items appears in several entries but is banned
    // once.
    std::set<std::string> banned;
    std::vector<std::string> failed;
    int64_t declined = 0;
    for (const HistoryEntry& entry : entries) {
        // A declined item must come from the one rule that is answered with no, and nothing may
        // have been carried out on it.
        if (entry.answer == HistoryAnswer::DECLINED) {
            ++declined;
            EXPECT_EQ(entry.item.verdict.ruleName, DECLINED_RULE);
            EXPECT_THAT(entry.operations, IsEmpty());
        }
        for (const HistoryOperation& operation : entry.operations) {
            // Failures are sorted out first, whatever the action was, so that the two lists below
            // hold only what succeeded.
            if (!operation.succeeded)
                failed.push_back(DeletionOf(*entry.item.object));
            else if (operation.action == HistoryAction::DELETE)
                deletions.push_back(DeletionOf(*entry.item.object));
            else if (operation.action == HistoryAction::BAN)
                banned.insert("banned " + S(entry.item.object->authorName) + " for 1 days");
        }
    }
    EXPECT_THAT(failed, IsEmpty());
    // Without these two checks, a pass that did nothing at all would satisfy the comparisons that
    // follow.
    EXPECT_FALSE(deletions.empty());
    EXPECT_FALSE(banned.empty());
    EXPECT_THAT(world.Details("mod.delete"), UnorderedElementsAreArray(deletions));
    const std::vector<std::string> bans = world.Details("mod.ban");
    EXPECT_EQ(std::set<std::string>(bans.begin(), bans.end()), banned);
    // Equal sizes show that the service was not asked to ban the same author twice, which
    // comparing the sets alone would hide.
    EXPECT_EQ(bans.size(), banned.size());
    EXPECT_GT(declined, 0);

    // A declined confirmation counts as declined for its rule, and only there.
    const HistoryStats stats = db->Stats(std::nullopt, std::nullopt);
    for (const HistoryRuleStats& rule : stats.rules) {
        EXPECT_EQ(rule.declined, rule.ruleName == DECLINED_RULE ? rule.hits : 0) << S(rule.ruleName);
        // Every hit was put to the moderator in this test, so yes and no answers add up to the
        // hits. For the declined rule all of them are no: five hits would mean five declined and
        // none confirmed.
        EXPECT_EQ(rule.confirmed + rule.declined, rule.hits) << S(rule.ruleName);
    }
    EXPECT_EQ(stats.passes, 1);
    HistoryFilter ignored;
    ignored.action = HistoryAction::IGNORED;
    // Filtering by the ignored action must find the declined entries, although no operation was
    // stored for them.
    EXPECT_EQ(int64_t(db->List(ignored).size()), declined);
}

// "全部否" in the confirm dialog settles every question waiting without
// asking it: those items are declined as surely as the one on screen.
TEST_F(HistoryScanTest, AnswersGivenToEveryWaitingQuestionAtOnceAreRecorded)
{
    *world.config.m_confirm = 1;
    // Counts calls of the listener. Only the first one goes on to build the backlog; the later
    // ones see a value above zero and leave their question accepted.
    std::atomic<int> asked{0};
    size_t settledAtOnce = 0;
    Listening answer(g_comfirmEvent, [&](const Operation&, int& result) {
        result = CONFIRM_ACCEPTED;
        if (asked++ != 0)
            return;
        // A backlog first, as a flood leaves behind the dialog.
        CKVNOperate& operate = CKVNOperate::GetInstance();
        // The first question stays open while the scan keeps queueing others behind it. The wait
        // ends at three, or after 20 seconds if the forum yields fewer, in which case the
        // ASSERT_GE after the pass fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (operate.Waiting().count < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The count and the limit are taken in one call, so the number remembered for the checks
        // belongs to the same questions that are answered next. Questions arriving later are still
        // asked, and accepted.
        const CKVNOperate::WaitingQuestions waiting = operate.Waiting();
        settledAtOnce = waiting.count;
        operate.AnswerWaiting(CONFIRM_DECLINED, waiting.upTo);
        // The question on screen is not among the waiting ones and needs its own answer. That is
        // the 1 added in the checks below.
        result = CONFIRM_DECLINED;
    });
    const std::unique_ptr<CHistoryRecorder> recorder = StartRecorder();
    ASSERT_TRUE(recorder->Recording()) << S(recorder->OpenResult().error);
    Pass();
    recorder->Flush();
    ASSERT_GE(settledAtOnce, 3U);

    // The questions settled at once all came before anything was carried
    // out, so none of them went with a deleted thread unasked.
    const HistoryStats stats = Database()->Stats(std::nullopt, std::nullopt);
    int64_t declined = 0;
    for (const HistoryRuleStats& rule : stats.rules)
        declined += rule.declined;
    // With three questions waiting, four must be declined. One more or less would mean an answer
    // was lost or given to a question that came later.
    EXPECT_EQ(declined, int64_t(1 + settledAtOnce));
    HistoryFilter ignored;
    ignored.action = HistoryAction::IGNORED;
    EXPECT_EQ(Database()->List(ignored).size(), 1 + settledAtOnce);
}

// Listeners of the test's own note every item the engines judge, and the number of different items
// must equal the number stored, whatever the verdict was.
TEST_F(HistoryScanTest, EveryItemJudgedIsStoredOnceFlaggedOrNot)
{
    // Guards the set, as the events may come from several threads at once.
    std::mutex lock;
    std::set<std::string> judged;
    const auto seen = [&](const std::string& key) {
        std::lock_guard<std::mutex> guard(lock);
        judged.insert(key);
    };
    // The letter before the id keeps the kinds apart: thread 12 and post 12 become t12 and p12 and
    // count as two items. The listeners leave the verdict as it is.
    Listening threads(g_checkThreadIllegalEvent, [&](const ThreadInfo& thread, int&, QString&, int&, int&, int&) {
        seen("t" + S(thread.tid));
    });
    Listening posts(g_checkPostIllegalEvent, [&](const PostInfo& post, int&, QString&, int&, int&, int&) {
        seen("p" + S(post.pid));
    });
    Listening lzls(g_checkLzlIllegalEvent, [&](const LzlInfo& lzl, int&, QString&, int&, int&, int&) {
        seen("c" + S(lzl.commentId));
    });
    const std::unique_ptr<CHistoryRecorder> recorder = StartRecorder();
    Pass();
    // A new thread: the second pass judges it; what it judged before is not stored twice.
    world.Thread("新来的帖子", "大家好");
    Pass();
    recorder->Flush();
    const auto db = Database();
    ASSERT_TRUE(db);
    // The set holds an item once however often it was judged, so a second row for the same item
    // would make the database count too high.
    EXPECT_EQ(db->ItemCount(), int64_t(judged.size()));
    EXPECT_EQ(db->Stats(std::nullopt, std::nullopt).passes, 2);
}

// The stored verdicts come from the real engines, so replaying the same rules also checks that the
// replay judges as they do.
TEST_F(HistoryScanTest, ReplayOfThePlanChangesNothingAndWithoutARuleRemovesExactlyItsHits)
{
    const std::unique_ptr<CHistoryRecorder> recorder = StartRecorder();
    Pass();
    recorder->Flush();
    const auto db = Database();
    ASSERT_TRUE(db);

    HistoryReplayRules rules = PlanRules();
    const HistoryReplayResult same = ReplayHistory(*db, rules, std::nullopt, std::nullopt);
    EXPECT_THAT(same.changes, IsEmpty());
    EXPECT_EQ(same.flaggedAfter, same.flaggedBefore);
    // Stops here if nothing was flagged, as the list of rules used below could then be empty.
    ASSERT_GT(same.flaggedBefore, 0);

    // The rule with the most hits goes.
    const HistoryStats stats = db->Stats(std::nullopt, std::nullopt);
    const QString busiest = stats.rules.front().ruleName;
    HistoryFilter caught;
    caught.rule = busiest;
    std::set<int64_t> itsHits;
    for (const HistoryEntry& entry : db->List(caught))
        itsHits.insert(entry.item.id);
    // Removes the rule from the test's copy only; the verdicts already stored still name it.
    std::erase_if(rules.illegalRules, [&](const CIllegalRule& rule) { return rule.m_name == busiest; });
    const HistoryReplayResult without = ReplayHistory(*db, rules, std::nullopt, std::nullopt);
    std::set<int64_t> lost;
    for (const HistoryReplayChange& change : without.changes) {
        // Another rule may catch what it caught first; nothing else changes.
        EXPECT_EQ(change.item.verdict.ruleName, busiest);
        EXPECT_NE(change.kind, HistoryReplayChange::NEWLY_FLAGGED);
        if (change.kind == HistoryReplayChange::NO_LONGER_FLAGGED)
            lost.insert(change.item.id);
    }
    // All changed items, whether they became clear or went to another rule. Together they must be
    // exactly the hits of the removed rule.
    std::set<int64_t> changed;
    for (const HistoryReplayChange& change : without.changes)
        changed.insert(change.item.id);
    EXPECT_EQ(changed, itsHits);
    // Items taken over by another rule stay flagged, so only the lost ones lower the total. With
    // 10 flagged, a rule of 4 hits and 1 of them taken over, 3 are lost and 7 remain.
    EXPECT_EQ(without.flaggedAfter, same.flaggedBefore - int64_t(lost.size()));
}

// Searches the raw bytes of the files instead of asking the database, so a secret would be found
// in whatever table or column it had ended up.
TEST_F(HistoryScanTest, NoCookieOrTokenIsEverStored)
{
    const std::unique_ptr<CHistoryRecorder> recorder = StartRecorder();
    Pass();
    recorder.get()->Flush();
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    QByteArray bytes;
    // SQLite can keep recent writes in the -wal file before moving them to the main one, and the
    // recorder still has the database open. A file that does not exist is skipped.
    for (const QString& file : {path, path + QStringLiteral("-wal")}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll();
    }
    ASSERT_GT(bytes.size(), 0);
    // The login cookie's secret and the forum's anti-forgery token.
    const QString bduss = world.cookie.section(QStringLiteral("BDUSS="), 1).section(QLatin1Char(';'), 0, 0);
    // The value is cut out between BDUSS= and the next semicolon. If the cookie has none, the test
    // stops here, since a search for nothing says nothing about the files.
    ASSERT_FALSE(bduss.isEmpty());
    EXPECT_FALSE(bytes.contains(bduss.toUtf8()));
    ASSERT_FALSE(world.forum->GetTBS().isEmpty());
    EXPECT_FALSE(bytes.contains(world.forum->GetTBS().toUtf8()));
}
