// Judging the stored items again with other rules.

#include "HistoryTestSupport.h"

#include <history/HistoryReplay.h>

#include <core/KeywordCondition.h>

using namespace history_test;
using core_test::Keyword;
using core_test::MakeRule;

namespace {

// The rule has a single keyword looked for in the whole content, so which items it catches can be
// read straight off the texts in SetUp.
CIllegalRule ContentRule(const QString& name, const QString& keyword)
{
    return MakeRule<CIllegalRule>(name, {Keyword(CKeywordParam::ALL_CONTENT, keyword)});
}

// The rules the items were first judged with, and what they caught.
HistoryReplayRules FirstRules()
{
    HistoryReplayRules rules;
    // Order decides, as the first matching rule takes the item: 微信红包 holds two keywords but
    // belongs to 微信, which stands before 红包.
    rules.illegalRules = {ContentRule(QStringLiteral("微信"), QStringLiteral("微信")),
                          ContentRule(QStringLiteral("发票"), QStringLiteral("发票")),
                          ContentRule(QStringLiteral("红包"), QStringLiteral("红包"))};
    return rules;
}

// Seeds a database with eight judged posts, replays them with changed rules and reduces the result
// to small values that are easy to compare. The tests start from FirstRules and alter one thing at
// a time.
class HistoryReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = folder.Open();
        ASSERT_TRUE(db);
        // The verdicts are written by hand and must agree with FirstRules, or the test with
        // unchanged rules fails. They give 微信 four hits, 发票 one and 红包 one; an empty rule marks
        // the two posts that were not flagged.
        const struct {
            const char* content;
            const char* rule;
        } items[] = {
            {"加微信", "微信"},   {"代开发票", "发票"}, {"微信红包", "微信"}, {"抢红包", "红包"},
            {"今天天气好", ""},   {"发票和微信", "微信"}, {"正常发言", ""},  {"加微信详聊", "微信"},
        };
        std::vector<HistoryRecord> batch;
        int n = 0;
        for (const auto& item : items) {
            // The number is raised once per item, so the posts get ids 1 to 8 and times DAY0 + 1
            // to DAY0 + 8.
            const QString id = QString::number(++n);
            batch.push_back(Judged(PostOf(QStringLiteral("9"), id, QString::fromUtf8(item.content), QStringLiteral("甲")),
                                   QString::fromUtf8(item.rule), DAY0 + n));
        }
        ASSERT_TRUE(db->Write(batch));
    }

    HistoryReplayResult Replay(const HistoryReplayRules& rules, int workers = 3) const
    {
        return ReplayHistory(*db, rules, std::nullopt, std::nullopt, nullptr, {}, workers);
    }

    // Keyed by rule name, each value being the hits before and after. Looking up a name that is
    // not there yields zeros, so an expected count above zero also proves that the rule was
    // reported.
    static std::map<QString, std::pair<int64_t, int64_t>> Deltas(const HistoryReplayResult& result)
    {
        std::map<QString, std::pair<int64_t, int64_t>> deltas;
        for (const HistoryRuleDelta& delta : result.rules)
            deltas[delta.ruleName] = {delta.before, delta.after};
        return deltas;
    }

    // Each change becomes content, a > and the new rule, in the order of the result. An item no
    // longer flagged has no new rule, so its text ends with the >.
    static QStringList Changed(const HistoryReplayResult& result, HistoryReplayChange::Kind kind)
    {
        QStringList changed;
        for (const HistoryReplayChange& change : result.changes) {
            if (change.kind == kind)
                changed << change.item.object->GetContent() + QLatin1Char('>') + change.newRule;
        }
        return changed;
    }

    // Declared before the database so that it is destroyed after it: the connection closes before
    // the folder goes.
    HistoryFolder folder;
    std::unique_ptr<CHistoryDatabase> db;
};

}  // namespace

TEST_F(HistoryReplay, TheSameRulesChangeNothing)
{
    // One worker and four must agree, as splitting the work may not change any verdict.
    for (int workers : {1, 4}) {
        const HistoryReplayResult result = Replay(FirstRules(), workers);
        EXPECT_EQ(result.judged, 8);
        EXPECT_EQ(result.flaggedBefore, 6);
        EXPECT_EQ(result.flaggedAfter, 6);
        EXPECT_TRUE(result.changes.empty());
        for (const HistoryRuleDelta& delta : result.rules)
            EXPECT_EQ(delta.before, delta.after) << delta.ruleName.toStdString();
    }
}

TEST_F(HistoryReplay, WithoutARuleExactlyItsHitsAreNoLongerFlagged)
{
    HistoryReplayRules rules = FirstRules();
    rules.illegalRules.erase(rules.illegalRules.begin() + 2);  // 红包
    // 抢红包 loses its only match. 微信红包 also holds the removed keyword but was caught by 微信, so it
    // does not change and 微信 stays at four.
    const HistoryReplayResult result = Replay(rules);
    EXPECT_EQ(Changed(result, HistoryReplayChange::NO_LONGER_FLAGGED), QStringList({QStringLiteral("抢红包>")}));
    EXPECT_EQ(result.changes.size(), 1U);
    EXPECT_EQ(Deltas(result)[QStringLiteral("红包")], std::make_pair(int64_t(1), int64_t(0)));
    EXPECT_EQ(Deltas(result)[QStringLiteral("微信")], std::make_pair(int64_t(4), int64_t(4)));
}

TEST_F(HistoryReplay, ReportsNewHitsAndItemsTakenByAnotherRule)
{
    HistoryReplayRules rules = FirstRules();
    // 发票 before 微信: the item holding both changes rule.
    std::swap(rules.illegalRules[0], rules.illegalRules[1]);
    rules.illegalRules.push_back(ContentRule(QStringLiteral("天气"), QStringLiteral("天气")));
    // 发票 gains the item holding both keywords and goes from 1 to 2, while 微信 drops from 4 to 3. 天气
    // catches a post that was clear before, so the flagged total rises from 6 to 7.
    const HistoryReplayResult result = Replay(rules);
    EXPECT_EQ(Changed(result, HistoryReplayChange::NEWLY_FLAGGED), QStringList({QStringLiteral("今天天气好>天气")}));
    EXPECT_EQ(Changed(result, HistoryReplayChange::DIFFERENT_RULE), QStringList({QStringLiteral("发票和微信>发票")}));
    EXPECT_EQ(Deltas(result)[QStringLiteral("发票")], std::make_pair(int64_t(1), int64_t(2)));
    EXPECT_EQ(Deltas(result)[QStringLiteral("微信")], std::make_pair(int64_t(4), int64_t(3)));
    EXPECT_EQ(Deltas(result)[QStringLiteral("天气")], std::make_pair(int64_t(0), int64_t(1)));
    EXPECT_EQ(result.flaggedAfter, 7);
}

TEST_F(HistoryReplay, TrustedRulesAndThreadsComeFirst)
{
    HistoryReplayRules rules = FirstRules();
    rules.trustedRules = {MakeRule(QStringLiteral("详聊"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("详聊"))})};
    // 加微信详聊 matches the trusted rule and an illegal one; the trusted rule has to win. The other
    // three hits of 微信 are untouched.
    EXPECT_EQ(Changed(Replay(rules), HistoryReplayChange::NO_LONGER_FLAGGED), QStringList({QStringLiteral("加微信详聊>")}));
    // Cleared so that the next result is owed to the trusted thread alone. All eight posts were
    // seeded in thread 9, so none may stay flagged.
    rules.trustedRules.clear();
    rules.trustedThreads = {QStringLiteral("9")};
    EXPECT_EQ(Replay(rules).flaggedAfter, 0);
}
