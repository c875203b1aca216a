/*
 * Fires the core events by hand and checks how their listeners judge threads, posts and sub-posts
 * against the current plan. The fixture keeps an empty plan current for the length of a test; a
 * test fills in rules, fires an event through Check and compares the outputs with the rules'
 * trigger counts, the message boxes or the log. Trusted rules are tried before illegal ones, and
 * illegal ones in the order they were added. The last test stays outside the fixture because it
 * needs no plan to be set.
 */
#include "CoreTestSupport.h"

#include "../support/RecordingLog.h"

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNCoreConfig.h>

#include <helper/PlatformHooks.h>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

using namespace core_test;

namespace {

struct Verdict {
    int result;
    QString message;
    int forceToConfirm;
    int pos;
    int length;
};

// Fired the way the scan engine fires it, except that result starts at 1
// so that an answer of 0 is visible.
template <class Item>
Verdict Check(CheckIllegalEvent<Item>& event, const Item& item)
{
    // The placeholder text and the -1 values show which outputs a listener left alone.
    Verdict verdict{1, QStringLiteral("untouched"), -1, -1, -1};
    event(item, verdict.result, verdict.message, verdict.forceToConfirm, verdict.pos, verdict.length);
    return verdict;
}

class CoreListenersTest : public testing::Test {
protected:
    // Must be declared before m_current, which is built from it. Members are destroyed in reverse
    // order, so the guard also goes before the plan does.
    CKVNCoreConfig m_config{"Plan"};
    CurrentConfig m_current{m_config};

    CIllegalRule& AddIllegal(const QString& name, std::vector<std::shared_ptr<CConditionParam>> conditions,
                             int force = 0)
    {
        auto rule = MakeRule<CIllegalRule>(name, std::move(conditions));
        rule.m_forceToConfirm = force;
        m_config.m_illegalRules->push_back(std::move(rule));
        return m_config.m_illegalRules->back();
    }
};

// With an empty plan the listeners still answer: they turn the starting 1 into 0, unlike the case
// where no plan is set at all.
TEST_F(CoreListenersTest, WithoutRulesEveryItemIsLegal)
{
    EXPECT_EQ(Check(g_checkThreadIllegalEvent, Thread(QStringLiteral("1"), QStringLiteral("广告"))).result, 0);
    EXPECT_EQ(Check(g_checkPostIllegalEvent, Post(QStringLiteral("2"), QStringLiteral("广告"))).result, 0);
    EXPECT_EQ(Check(g_checkLzlIllegalEvent, Lzl(QStringLiteral("2"), QStringLiteral("广告"))).result, 0);
}

TEST_F(CoreListenersTest, TrustedRuleProtectsAnItemBeforeIllegalRulesAreTried)
{
    m_config.m_trustedRules->push_back(
        MakeRule(QStringLiteral("吧务"), {Keyword(CKeywordParam::AUTHOR, QStringLiteral("吧主"))}));
    AddIllegal(QStringLiteral("广告"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))});

    // The text would match the illegal rule, as the same text does further down. The author is
    // what makes the trusted rule hold here.
    const Verdict trusted = Check(g_checkPostIllegalEvent, Post(QStringLiteral("2"), QStringLiteral("广告位招租"),
                                                                QStringLiteral("9"), QStringLiteral("吧主")));
    EXPECT_EQ(trusted.result, 0);
    EXPECT_EQ(m_config.m_illegalRules->front().m_trigCount, 0) << "a protected item is not counted";

    const Verdict illegal = Check(g_checkPostIllegalEvent, Post(QStringLiteral("2"), QStringLiteral("广告位招租")));
    EXPECT_EQ(illegal.result, 1);
    EXPECT_EQ(m_config.m_illegalRules->front().m_trigCount, 1);
}

TEST_F(CoreListenersTest, FirstMatchingIllegalRuleWinsAndCounts)
{
    AddIllegal(QStringLiteral("不相干"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("刷屏"))});
    // This rule and the next both match the title, so order alone decides. The markup in the name
    // must arrive escaped, because the message is itself HTML.
    AddIllegal(QStringLiteral("<b>广告&推广</b>"), {Keyword(CKeywordParam::TITLE, QStringLiteral("推广"))}, 1);
    AddIllegal(QStringLiteral("也匹配"), {Keyword(CKeywordParam::TITLE, QStringLiteral("推广"))});

    const ThreadInfo thread = Thread(QStringLiteral("7"), QStringLiteral("低价推广"));
    const Verdict verdict = Check(g_checkThreadIllegalEvent, thread);
    EXPECT_EQ(verdict.result, 1);
    EXPECT_EQ(verdict.message, QStringLiteral("<font color=red> 触发违规规则 </font>&lt;b&gt;广告&amp;推广&lt;/b&gt;"));
    EXPECT_EQ(verdict.forceToConfirm, 1);
    // Position and length refer to the text that ConfirmText builds for the item, not to the title
    // alone.
    EXPECT_EQ(ConfirmText(thread).mid(verdict.pos, verdict.length), QStringLiteral("推广"));

    // A reference to the live list, so the count raised by the second check below is visible
    // through it. The same thread judged twice counts twice.
    const auto& rules = *m_config.m_illegalRules;
    EXPECT_EQ(rules[0].m_trigCount, 0);
    EXPECT_EQ(rules[1].m_trigCount, 1);
    EXPECT_EQ(rules[2].m_trigCount, 0) << "later rules are not tried";

    Check(g_checkThreadIllegalEvent, thread);
    EXPECT_EQ(rules[1].m_trigCount, 2);
}

TEST_F(CoreListenersTest, PositionKeepsWhatRulesTriedSoFarWrote)
{
    // The first rule's keyword matches before its level condition fails;
    // the second rule matches without any text condition.
    AddIllegal(QStringLiteral("高等级广告"),
               {Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("红包")), Level(CLevelParam::GREATER_EQUAL, 10)});
    AddIllegal(QStringLiteral("首楼"), {Floor(CFloorParam::EQUAL, 1)});

    const PostInfo post = Post(QStringLiteral("1"), QStringLiteral("领红包"), QStringLiteral("2"));
    const Verdict verdict = Check(g_checkPostIllegalEvent, post);
    EXPECT_EQ(verdict.result, 1);
    EXPECT_EQ(verdict.message, QStringLiteral("<font color=red> 触发违规规则 </font>首楼"));
    // The first rule finds its keyword and records where, then fails because level 2 is below 10.
    // The second holds on floor 1 and writes no position, so the highlight is from the first rule
    // while the message names the second.
    EXPECT_EQ(ConfirmText(post).mid(verdict.pos, verdict.length), QStringLiteral("红包"));
}

TEST_F(CoreListenersTest, SubPostsAreJudgedByTheirOwnRules)
{
    AddIllegal(QStringLiteral("楼中楼广告"), {Keyword(CKeywordParam::LZL_CONTENT, QStringLiteral("私信"))});
    EXPECT_EQ(Check(g_checkLzlIllegalEvent, Lzl(QStringLiteral("4"), QStringLiteral("私信我"))).result, 1);
    EXPECT_EQ(Check(g_checkPostIllegalEvent, Post(QStringLiteral("4"), QStringLiteral("私信我"))).result, 0);
}

TEST_F(CoreListenersTest, APatternsErrorBoxWaitsUntilThePlanIsFree)
{
    // Nested repetition backtracks past the library's limit on a long run of
    // a's that ends wrong; the box about it waits for the window thread,
    // which may itself be waiting for the plan.
    AddIllegal(QStringLiteral("回溯"), {Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("(a+)+c"), true)});
    AddIllegal(QStringLiteral("广告"), {Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("广告"))});
    std::vector<std::pair<QString, bool>> boxes;
    SetNotifier([&](const MessageRequest& request) {
        // Tries the lock instead of waiting for it, so a plan that is still locked shows up as a
        // failed check and not as a hang.
        const bool planFree = m_config.m_optionsLock.try_lock();
        if (planFree)
            m_config.m_optionsLock.unlock();
        boxes.emplace_back(request.text, planFree);
        return request.defaultAnswer;
    });
    // The b keeps the run of a's apart from the c, so the first pattern cannot match. The text
    // after it lets the second rule win, which shows that judging goes on after the error.
    const Verdict verdict =
        Check(g_checkPostIllegalEvent, Post(QStringLiteral("2"), QString(40, u'a') + QStringLiteral("bc广告")));
    // The notifier holds references to locals of this test and must be gone before they are.
    SetNotifier(nullptr);
    EXPECT_EQ(verdict.result, 1);
    EXPECT_EQ(verdict.message, QStringLiteral("<font color=red> 触发违规规则 </font>广告"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].first.startsWith(QStringLiteral("正则表达式错误：(a+)+c\r\n"))) << boxes[0].first.toStdString();
    EXPECT_TRUE(boxes[0].second) << "the box came while the plan was locked";
}

TEST_F(CoreListenersTest, APatternThatDoesNotCompileSwitchesItsRuleOffWhateverItsNegation)
{
    MessageRecorder messages;
    // Negated, a keyword that finds nothing would hold for every item: the
    // trusted rule would protect all of them, the illegal one flag all.
    m_config.m_trustedRules->push_back(MakeRule(
        QStringLiteral("非吧主"), {Keyword(CKeywordParam::AUTHOR, QStringLiteral("(吧主"), true, false, 1, 1)}));
    AddIllegal(QStringLiteral("不含链接"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("[http"), true, false, 1, 1)});
    AddIllegal(QStringLiteral("广告词"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告("), true)});
    AddIllegal(QStringLiteral("整帖"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("*"), true, false, 0, 1)});
    AddIllegal(QStringLiteral("广告"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))});
    // One box for each broken pattern, one trusted and three illegal, raised as the patterns are
    // set and before anything is judged.
    EXPECT_EQ(messages.Texts().size(), 4);

    EXPECT_EQ(Check(g_checkPostIllegalEvent, Post(QStringLiteral("2"), QStringLiteral("正常回复"))).result, 0);
    // The text equals the broken pattern of the rule 广告词, so treating that pattern as plain text
    // would make that rule win. The name 广告 in the message shows it was passed over, and that the
    // broken trusted rule protected nothing.
    EXPECT_EQ(Check(g_checkLzlIllegalEvent, Lzl(QStringLiteral("2"), QStringLiteral("广告("))).message,
              QStringLiteral("<font color=red> 触发违规规则 </font>广告"));
    EXPECT_EQ(Check(g_checkThreadIllegalEvent, Thread(QStringLiteral("7"), QStringLiteral("标题"))).result, 0);
    const auto& rules = *m_config.m_illegalRules;
    // Stops short of the last rule, the only one with a valid pattern.
    for (size_t i = 0; i + 1 < rules.size(); ++i)
        EXPECT_EQ(rules[i].m_trigCount, 0) << rules[i].m_name.toStdString();
    EXPECT_EQ(rules.back().m_trigCount, 1);
    EXPECT_EQ(messages.Texts().size(), 4) << "judging raises no box of its own";
}

TEST_F(CoreListenersTest, TheLogNamesEachSwitchedOffRuleOnceAScan)
{
    MessageRecorder messages;
    RecordingLog log;
    SetCoreLog(&log);
    m_config.m_trustedRules->push_back(
        MakeRule(QStringLiteral("吧务"), {Keyword(CKeywordParam::AUTHOR, QStringLiteral("吧主|(小吧"), true)}));
    // The level condition is sound, yet one broken keyword is enough to switch off the whole rule.
    AddIllegal(QStringLiteral("<长文>"), {Level(CLevelParam::LESS_EQUAL, 3),
                                         Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("[一-龥]{3,2}"), true)});
    AddIllegal(QStringLiteral("广告"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))});
    const auto pass = [] {
        int result = 1;
        g_scanOnceStartEvent(result);
        EXPECT_EQ(result, 1);
    };
    int result = 1;
    g_scanThreadStartEvent(result);
    pass();
    pass();
    // Two passes give these two lines once, trusted rule first, and the valid rule is not named.
    // Names, patterns and error texts are escaped for HTML, with spaces as &nbsp;.
    const QStringList expected = {
        QStringLiteral("<font color=red>信任规则已停用（正则表达式错误）：</font>吧务：吧主|(小吧（missing&nbsp;closing"
                       "&nbsp;parenthesis）"),
        QStringLiteral("<font color=red>违规规则已停用（正则表达式错误）：</font>&lt;长文&gt;：[一-龥]{3,2}（numbers"
                       "&nbsp;out&nbsp;of&nbsp;order&nbsp;in&nbsp;{}&nbsp;quantifier）"),
    };
    EXPECT_EQ(log.Lines(), expected);

    // A rule put in while the scan runs is named at the next pass; a new
    // scan names them all again.
    AddIllegal(QStringLiteral("新规则"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("?"), true)});
    pass();
    ASSERT_EQ(log.Lines().size(), 3);
    EXPECT_TRUE(log.Lines()[2].contains(QStringLiteral("新规则：?"))) << log.Lines()[2].toStdString();
    g_scanThreadStartEvent(result);
    pass();
    // Three lines from the first scan and three more from the new one, as there are now three
    // broken rules.
    EXPECT_EQ(log.Lines().size(), 6);
    // The log is a local object, so it must be taken out before it is destroyed.
    SetCoreLog(nullptr);
}

TEST_F(CoreListenersTest, TrustedThreadsAreNotScannedByExactId)
{
    m_config.m_trustedThreads->insert(QStringLiteral("123"));
    // The other two ids are 123 with a digit added and with one removed, which a prefix or
    // substring comparison would wrongly take for it.
    const struct {
        QString tid;
        int result;
    } cases[] = {{QStringLiteral("123"), 0}, {QStringLiteral("1234"), 1}, {QStringLiteral("12"), 1}};
    for (const auto& c : cases) {
        int result = 1;
        g_preScanThreadEvent(0, Thread(c.tid, QStringLiteral("title")), result);
        EXPECT_EQ(result, c.result) << c.tid.toStdString();
    }
}

TEST(CoreListenersWithoutPlanTest, AnswerNothingBeforeTheApplicationSetsAPlan)
{
    // Depends on earlier tests having withdrawn their plans. Without one the listeners return at
    // once and leave the outputs as they were, so the starting 1 stands.
    ASSERT_EQ(g_pKvnCoreConfig, nullptr);
    const Verdict verdict = Check(g_checkPostIllegalEvent, Post(QStringLiteral("2"), QStringLiteral("x")));
    EXPECT_EQ(verdict.result, 1);
    EXPECT_EQ(verdict.message, QStringLiteral("untouched"));
    int result = 1;
    g_preScanThreadEvent(0, Thread(QStringLiteral("1"), QStringLiteral("t")), result);
    EXPECT_EQ(result, 1);
}

}  // namespace
