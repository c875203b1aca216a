/*
 * Exercises the rule side of the core: condition types are looked up by name in a registry, and a
 * rule joins condition parameters into one verdict plus the position of the text to select. Rules
 * are built in memory with the core_test helpers or read from XML through an option, then matched
 * against threads, posts and sub-posts made on the spot. A rule holds its conditions through
 * shared pointers, so copying and assignment are tested for real separation as well.
 */
#include "CoreTestSupport.h"

#include <core/RuleOptions.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

using namespace core_test;

namespace {

TEST(ConditionRegistryTest, BuiltInTypesAreFoundByNameUnknownNamesGetTheDefault)
{
    const QString names[] = {CKeywordCondition::Name(), CLevelCondition::Name(), CTimeCondition::Name(),
                             CFloorCondition::Name()};
    for (const QString& name : names) {
        EXPECT_EQ(CCondition::GetCondition(name).m_name, name);
        // An unknown name yields the default object itself, so a different address shows that the
        // type was really registered.
        EXPECT_NE(&CCondition::GetCondition(name), &CCondition::s_defaultCondition);
    }
    EXPECT_EQ(&CCondition::GetCondition(QStringLiteral("投票条件")), &CCondition::s_defaultCondition);
    EXPECT_EQ(CCondition::s_defaultCondition.m_name, QStringLiteral("默认"));
}

TEST(ConditionRegistryTest, ASecondTypeUnderATakenNameIsRefused)
{
    MessageRecorder messages;
    CCondition impostor(QStringLiteral("关键词条件"));
    EXPECT_FALSE(CCondition::AddCondition(impostor));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("条件ID冲突：关键词条件")});
    // The refusal must leave the first registration in place: the name still leads to the built-in
    // instance, not to the local object, which dies with this test.
    EXPECT_EQ(&CCondition::GetCondition(QStringLiteral("关键词条件")), &CKeywordCondition::GetInstance());
}

TEST(RuleTest, RuleWithoutConditionsNeverMatches)
{
    // "All conditions hold" is trivially true of an empty list, and a rule judged that way would
    // hit every item.
    const CRule empty = MakeRule(QStringLiteral("空规则"), {});
    int pos = 0;
    int length = 0;
    EXPECT_FALSE(empty.Match(Thread(QStringLiteral("1"), QStringLiteral("t")), pos, length));
    EXPECT_FALSE(empty.Match(Post(QStringLiteral("2"), QStringLiteral("c")), pos, length));
    EXPECT_FALSE(empty.Match(Lzl(QStringLiteral("2"), QStringLiteral("c")), pos, length));
}

TEST(RuleTest, EveryConditionMustHold)
{
    // "卖广告" at level 2 meets both conditions, at level 9 it fails the limit of 3, and "正常回复" fails
    // the keyword. An empty level does not match either, although taken as 0 it would be within
    // the limit.
    const CRule rule =
        MakeRule(QStringLiteral("低等级广告"),
                 {Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("广告")), Level(CLevelParam::LESS_EQUAL, 3)});
    const struct {
        QString content;
        QString level;
        bool matches;
    } cases[] = {
        {QStringLiteral("卖广告"), QStringLiteral("2"), true},
        {QStringLiteral("卖广告"), QStringLiteral("9"), false},
        {QStringLiteral("正常回复"), QStringLiteral("2"), false},
        {QStringLiteral("卖广告"), QString(), false},
    };
    for (const auto& c : cases) {
        int pos = 0;
        int length = 0;
        EXPECT_EQ(rule.Match(Post(QStringLiteral("2"), c.content, c.level), pos, length), c.matches)
            << c.content.toStdString() << " level " << c.level.toStdString();
    }
}

TEST(RuleTest, TheLastTextConditionDecidesPositionNotTheResult)
{
    const PostInfo post = Post(QStringLiteral("2"), QStringLiteral("加QQ领红包"));
    const auto qq = Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("QQ"));
    const auto gift = Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("红包"));
    const auto level = Level(CLevelParam::GREATER_EQUAL, 1);

    // The order of the conditions decides, not the order in the text: QQ stands before 红包 in the
    // post, yet {gift, qq, level} selects QQ. The level condition leaves the position alone even
    // when it comes last.
    const struct {
        CRule rule;
        QString selected;
    } cases[] = {
        {MakeRule(QStringLiteral("a"), {qq, gift, level}), QStringLiteral("红包")},
        {MakeRule(QStringLiteral("b"), {gift, qq, level}), QStringLiteral("QQ")},
        {MakeRule(QStringLiteral("c"), {level, gift}), QStringLiteral("红包")},
    };
    for (const auto& c : cases) {
        int pos = 0;
        int length = 0;
        ASSERT_TRUE(c.rule.Match(post, pos, length)) << c.rule.m_name.toStdString();
        // The offsets count within ConfirmText(post), not within the bare content.
        EXPECT_EQ(ConfirmText(post).mid(pos, length), c.selected) << c.rule.m_name.toStdString();
    }
}

TEST(RuleTest, CopyOwnsItsConditions)
{
    auto rule =
        MakeRule<CIllegalRule>(QStringLiteral("广告"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))});
    rule.m_forceToConfirm = 1;
    rule.m_trigCount = 4;

    CIllegalRule copy = rule;
    EXPECT_EQ(copy.m_forceToConfirm, 1);
    EXPECT_EQ(copy.m_trigCount, 4);
    ASSERT_EQ(copy.m_conditions.size(), 1u);
    // Distinct pointers show that the condition was cloned; a shared one would carry the keyword
    // change below into the original.
    EXPECT_NE(copy.m_conditions[0], rule.m_conditions[0]);
    std::dynamic_pointer_cast<CKeywordParam>(copy.m_conditions[0])->m_keyword.Set(QStringLiteral("刷屏"), false, false);

    EXPECT_EQ(rule.m_conditions[0]->GetDescription(), QStringLiteral("所有内容含有\"广告\""));
    EXPECT_EQ(copy.m_conditions[0]->GetDescription(), QStringLiteral("所有内容含有\"刷屏\""));

    // Assignment runs through different code than copy construction, so it needs its own check.
    CIllegalRule assigned;
    assigned = copy;
    std::dynamic_pointer_cast<CKeywordParam>(assigned.m_conditions[0])
        ->m_keyword.Set(QStringLiteral("x"), false, false);
    EXPECT_EQ(copy.m_conditions[0]->GetDescription(), QStringLiteral("所有内容含有\"刷屏\""));
}

TEST(RuleXmlTest, IllegalRuleReadsWhatIsThereAndSkipsEmptyConditionItems)
{
    tinyxml2::XMLDocument document;
    // The first item has no content and the third no value element, so only the middle one yields
    // a condition.
    ASSERT_EQ(document.Parse("<item><value><Name>广告</Name><Conditions>"
                             "<item/>"
                             "<item><value><Name>等级条件</Name><Operator>0</Operator><Level>2</Level></value></item>"
                             "<item><other/></item>"
                             "</Conditions></value></item>"),
              tinyxml2::XML_SUCCESS);
    COption<CIllegalRule> option("value", CIllegalRule());
    option.Read(*document.RootElement());

    const CIllegalRule& rule = *option;
    EXPECT_EQ(rule.m_name, QStringLiteral("广告"));
    EXPECT_EQ(rule.m_forceToConfirm, 0) << "missing ForceToConfirm";
    EXPECT_EQ(rule.m_trigCount, 0) << "missing TrigCount";
    ASSERT_EQ(rule.m_conditions.size(), 1u);
    int pos = 0;
    int length = 0;
    // Level 1 lies under the stored limit of 2 and level 3 above it, which shows that both
    // operator and level were read.
    EXPECT_TRUE(rule.Match(Post(QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("1")), pos, length));
    EXPECT_FALSE(rule.Match(Post(QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("3")), pos, length));

    // The same option is read again, so anything left over from the first rule would show.
    tinyxml2::XMLDocument empty;
    ASSERT_EQ(empty.Parse("<item/>"), tinyxml2::XML_SUCCESS);
    option.Read(*empty.RootElement());
    EXPECT_TRUE(option->m_name.isEmpty()) << "a missing rule element reads as an empty rule";
    EXPECT_TRUE(option->m_conditions.empty());
}

}  // namespace
