/*
 * Checks the conditions a rule is built from: when they match, which part of the text they report,
 * how they describe themselves and how they survive XML. Judge hands an item to the match method
 * for its type and returns the answer with the position and length, which start at -1 so that an
 * untouched value shows. The keyword tests compare that position with the confirm text, while the
 * level, floor and time tests look at the yes or no alone. The XML tests go through COption, which
 * reads and writes a condition as a child element of a list item.
 */
#include "CoreTestSupport.h"

#include <core/RuleOptions.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <optional>
#include <string>

using namespace core_test;

namespace {

// No real position or length is negative, so a match at position 0 cannot be mistaken for a value
// that was never set.
constexpr int UNSET = -1;

// The three results of one match call in one value, so that a table can state them side by side.
struct Judged {
    bool matched;
    int pos;
    int length;
};

// The type of the item picks the match method at compile time, so the caller must pass the
// concrete type and not a TBObject reference. Anything that is neither a thread nor a post is
// treated as a sub-post.
template <class Item>
Judged Judge(const CConditionParam& param, const Item& item)
{
    Judged judged{false, UNSET, UNSET};
    if constexpr (std::is_same_v<Item, ThreadInfo>)
        judged.matched = param.MatchThread(item, judged.pos, judged.length);
    else if constexpr (std::is_same_v<Item, PostInfo>)
        judged.matched = param.MatchPost(item, judged.pos, judged.length);
    else
        judged.matched = param.MatchLzl(item, judged.pos, judged.length);
    return judged;
}

// The thread title starts with a two-unit emoji: positions count UTF-16 units.
const ThreadInfo THREAD = Thread(QStringLiteral("1"), QStringLiteral("🎁免费领取红包"),
                                 QStringLiteral("点击链接领取\r\n<img bpic=\"http://p/1.jpg\"/>"), QStringLiteral("广告哥"));
// The arguments are the floor, the content, the author's level and the author's name. The words 红包
// and QQ stand in the content and not in the name, which the range cases below rely on.
const PostInfo POST =
    Post(QStringLiteral("5"), QStringLiteral("加我QQ领红包<br>"), QStringLiteral("3"), QStringLiteral("推广员"));
// A sub-post's first argument is a floor as well, followed by its content and author.
const LzlInfo LZL = Lzl(QStringLiteral("5"), QStringLiteral("回复：私信领红包"), QStringLiteral("小号"));

// The order matters: RangeCaseName uses these values as indexes into its table of names.
enum class Kind { THREAD, POST, LZL };

// One question to a keyword condition: does this range of this kind of item contain the keyword?
struct RangeCase {
    Kind kind;
    int range;
    QString keyword;
    bool matches;
};

// Lets GoogleTest show the keyword when a case fails, where it would otherwise dump the bytes of
// the struct.
void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << '"' << c.keyword.toStdString() << '"';
}

// Builds names such as ThreadTitleMatches0 and ThreadTitleMisses1 from the first two cases. The
// index at the end keeps them unique, since kind, range and outcome alone can repeat. The range is
// used as an array index, so the names must stay in the order of the CKeywordParam constants, and
// a new range needs an entry here.
std::string RangeCaseName(const testing::TestParamInfo<RangeCase>& info)
{
    static const char* const kinds[] = {"Thread", "Post", "Lzl"};
    static const char* const ranges[] = {"Title", "Preview", "PostContent", "LzlContent", "Author", "AllContent"};
    return std::string(kinds[int(info.param.kind)]) + ranges[info.param.range] +
           (info.param.matches ? "Matches" : "Misses") + std::to_string(info.index);
}

class KeywordRangeTest : public testing::TestWithParam<RangeCase> {};

// What the user sees: the confirm dialog selects pos/length of its text,
// and that selection must be exactly the keyword found.
TEST_P(KeywordRangeTest, PositionSelectsTheKeywordInTheConfirmText)
{
    const RangeCase& c = GetParam();
    const auto keyword = Keyword(c.range, c.keyword);
    // The casts give all three branches one type. They are casts to a reference, so the name is
    // bound to the whole item and not to a copy cut down to its base.
    const TBObject& item = c.kind == Kind::THREAD ? static_cast<const TBObject&>(THREAD)
                         : c.kind == Kind::POST   ? static_cast<const TBObject&>(POST)
                                                  : static_cast<const TBObject&>(LZL);
    // The same choice is made a second time because Judge needs the concrete type, which the
    // TBObject reference above no longer shows.
    const Judged judged = c.kind == Kind::THREAD ? Judge(*keyword, THREAD)
                        : c.kind == Kind::POST   ? Judge(*keyword, POST)
                                                 : Judge(*keyword, LZL);
    ASSERT_EQ(judged.matched, c.matches);
    if (c.matches) {
        // Cutting the confirm text at the reported place must give back the keyword itself. For 领取
        // in the thread's title the position is 4: two units for the emoji and two for 免费.
        EXPECT_EQ(ConfirmText(item).mid(judged.pos, judged.length), c.keyword);
    } else {
        // A condition that fails must not touch the caller's position, or a later reader could
        // take it for a find.
        EXPECT_EQ(judged.pos, UNSET);
        EXPECT_EQ(judged.length, UNSET);
    }
}

// Each kind of item is asked about each range, including those it does not have, which must simply
// miss. Misses such as 链接 in the thread's title ask for a word that the item does hold elsewhere,
// so a condition that searched too widely would be caught. The bpic case finds its word inside an
// image tag, which shows that the markup is searched as well.
INSTANTIATE_TEST_SUITE_P(
    EveryRangeAndItem, KeywordRangeTest,
    testing::Values(
        RangeCase{Kind::THREAD, CKeywordParam::TITLE, QStringLiteral("领取"), true},
        RangeCase{Kind::THREAD, CKeywordParam::TITLE, QStringLiteral("链接"), false},
        RangeCase{Kind::THREAD, CKeywordParam::PREVIEW, QStringLiteral("链接"), true},
        RangeCase{Kind::THREAD, CKeywordParam::PREVIEW, QStringLiteral("红包"), false},
        RangeCase{Kind::THREAD, CKeywordParam::POST_CONTENT, QStringLiteral("红包"), false},
        RangeCase{Kind::THREAD, CKeywordParam::LZL_CONTENT, QStringLiteral("红包"), false},
        RangeCase{Kind::THREAD, CKeywordParam::AUTHOR, QStringLiteral("广告"), true},
        RangeCase{Kind::THREAD, CKeywordParam::AUTHOR, QStringLiteral("user_"), false},
        RangeCase{Kind::THREAD, CKeywordParam::ALL_CONTENT, QStringLiteral("bpic"), true},
        RangeCase{Kind::POST, CKeywordParam::TITLE, QStringLiteral("红包"), false},
        RangeCase{Kind::POST, CKeywordParam::PREVIEW, QStringLiteral("红包"), false},
        RangeCase{Kind::POST, CKeywordParam::POST_CONTENT, QStringLiteral("QQ"), true},
        RangeCase{Kind::POST, CKeywordParam::LZL_CONTENT, QStringLiteral("QQ"), false},
        RangeCase{Kind::POST, CKeywordParam::AUTHOR, QStringLiteral("推广"), true},
        RangeCase{Kind::POST, CKeywordParam::AUTHOR, QStringLiteral("QQ"), false},
        RangeCase{Kind::POST, CKeywordParam::ALL_CONTENT, QStringLiteral("红包"), true},
        RangeCase{Kind::LZL, CKeywordParam::TITLE, QStringLiteral("红包"), false},
        RangeCase{Kind::LZL, CKeywordParam::PREVIEW, QStringLiteral("红包"), false},
        RangeCase{Kind::LZL, CKeywordParam::POST_CONTENT, QStringLiteral("红包"), false},
        RangeCase{Kind::LZL, CKeywordParam::LZL_CONTENT, QStringLiteral("私信"), true},
        RangeCase{Kind::LZL, CKeywordParam::AUTHOR, QStringLiteral("小号"), true},
        RangeCase{Kind::LZL, CKeywordParam::ALL_CONTENT, QStringLiteral("领红包"), true}),
    RangeCaseName);

TEST(KeywordConditionTest, PreviewOffsetSkipsTitleAndLineBreak)
{
    // A ten-character title, the keyword at position 3 of the summary.
    const ThreadInfo thread = Thread(QStringLiteral("1"), QStringLiteral("0123456789"), QStringLiteral("abcXYZ"));
    const Judged judged = Judge(*Keyword(CKeywordParam::PREVIEW, QStringLiteral("XYZ")), thread);
    ASSERT_TRUE(judged.matched);
    // Ten characters of title, two for the line break \r\n and three for "abc" make 15.
    EXPECT_EQ(judged.pos, 15);
    EXPECT_EQ(judged.length, 3);
}

// The name becomes the name of the test, so it must be unique and made of letters, digits or
// underscores.
struct ModeCase {
    const char* name;
    QString text;
    std::shared_ptr<CKeywordParam> keyword;
    Judged expected;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << '"' << c.text.toStdString() << '"';
}

class KeywordModeTest : public testing::TestWithParam<ModeCase> {};

// Position and length are compared for failed matches too, because the modes differ there: a
// whole-text comparison reports its candidate even when it fails, while the others leave both at
// -1.
TEST_P(KeywordModeTest, MatchAndPosition)
{
    const ModeCase& c = GetParam();
    const Judged judged = Judge(*c.keyword, Post(QStringLiteral("2"), c.text));
    EXPECT_EQ(judged.matched, c.expected.matched);
    EXPECT_EQ(judged.pos, c.expected.pos);
    EXPECT_EQ(judged.length, c.expected.length);
}

const int POST_RANGE = CKeywordParam::POST_CONTENT;

// After the range and the text, Keyword takes four switches: regular expression, ignoring case,
// include and not. Include is 1 for "contains" and 0 for "is the whole text", and a not of 1 turns
// the result round. A pattern reports the length of what it matched and not its own: "b+" on
// "abbbc" starts at 1 and has length 3.
INSTANTIATE_TEST_SUITE_P(
    IncludeWholeNot, KeywordModeTest,
    testing::Values(
        ModeCase{"IncludeFound", QStringLiteral("xxabcxx"), Keyword(POST_RANGE, QStringLiteral("abc")), {true, 2, 3}},
        ModeCase{"IncludeMissingLeavesPosition", QStringLiteral("xxabxx"), Keyword(POST_RANGE, QStringLiteral("abc")),
                 {false, UNSET, UNSET}},
        ModeCase{"IncludeIgnoringCase", QStringLiteral("xxabcxx"),
                 Keyword(POST_RANGE, QStringLiteral("ABC"), false, true), {true, 2, 3}},
        ModeCase{"IncludeCaseSensitive", QStringLiteral("xxabcxx"), Keyword(POST_RANGE, QStringLiteral("ABC")),
                 {false, UNSET, UNSET}},
        ModeCase{"IncludeRegex", QStringLiteral("abbbc"), Keyword(POST_RANGE, QStringLiteral("b+"), true),
                 {true, 1, 3}},
        ModeCase{"WholeEqual", QStringLiteral("abc"), Keyword(POST_RANGE, QStringLiteral("abc"), false, false, 0),
                 {true, 0, 3}},
        // The whole text is the candidate whether it matched or not.
        ModeCase{"WholeLongerTextFails", QStringLiteral("xabc"),
                 Keyword(POST_RANGE, QStringLiteral("abc"), false, false, 0), {false, 0, 4}},
        ModeCase{"WholeRegex", QStringLiteral("aaa"), Keyword(POST_RANGE, QStringLiteral("a+"), true, false, 0),
                 {true, 0, 3}},
        ModeCase{"NotAbsentMatchesLeavesPosition", QStringLiteral("clean"),
                 Keyword(POST_RANGE, QStringLiteral("spam"), false, false, 1, 1), {true, UNSET, UNSET}},
        ModeCase{"NotPresentFailsLeavesPosition", QStringLiteral("a spam"),
                 Keyword(POST_RANGE, QStringLiteral("spam"), false, false, 1, 1), {false, UNSET, UNSET}},
        ModeCase{"NotWholeLeavesPosition", QStringLiteral("abc"),
                 Keyword(POST_RANGE, QStringLiteral("abc"), false, false, 0, 1), {false, UNSET, UNSET}},
        // A pattern that did not compile matches nothing in any mode, so
        // that "不" over it cannot flag every item.
        ModeCase{"BrokenPatternIncluded", QStringLiteral("(ab"), Keyword(POST_RANGE, QStringLiteral("(ab"), true),
                 {false, UNSET, UNSET}},
        ModeCase{"BrokenPatternNegated", QStringLiteral("clean"),
                 Keyword(POST_RANGE, QStringLiteral("(ab"), true, false, 1, 1), {false, UNSET, UNSET}},
        ModeCase{"BrokenPatternWhole", QStringLiteral("(ab"),
                 Keyword(POST_RANGE, QStringLiteral("(ab"), true, false, 0), {false, UNSET, UNSET}},
        ModeCase{"BrokenPatternWholeNegated", QStringLiteral("clean"),
                 Keyword(POST_RANGE, QStringLiteral("(ab"), true, true, 0, 1), {false, UNSET, UNSET}}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The item's value is a string because items carry their level and floor as text, and an empty one
// means that none is known. The operator is a plain int so that a case can pass one that does not
// exist.
struct NumberCase {
    QString itemValue;
    int op;
    int limit;
    bool matches;
};

TEST(LevelConditionTest, ComparesTheAuthorsLevelOfPostsOnly)
{
    // Each operator is tried at its limit and one step beyond it. "12" against 9 shows that
    // numbers are compared, since as text "12" would come before "9". An empty level fails both
    // operators, and an unknown operator matches nothing even when the values are equal.
    const NumberCase cases[] = {
        {QStringLiteral("3"), CLevelParam::LESS_EQUAL, 3, true},
        {QStringLiteral("4"), CLevelParam::LESS_EQUAL, 3, false},
        {QStringLiteral("3"), CLevelParam::GREATER_EQUAL, 3, true},
        {QStringLiteral("2"), CLevelParam::GREATER_EQUAL, 3, false},
        {QStringLiteral("12"), CLevelParam::GREATER_EQUAL, 9, true},
        {QString(), CLevelParam::LESS_EQUAL, 18, false},
        {QString(), CLevelParam::GREATER_EQUAL, 1, false},
        {QStringLiteral("3"), 2, 3, false},
    };
    for (const NumberCase& c : cases) {
        const auto level = Level(c.op, c.limit);
        PostInfo post = Post(QStringLiteral("2"), QStringLiteral("text"), c.itemValue);
        EXPECT_EQ(Judge(*level, post).matched, c.matches) << c.itemValue.toStdString() << " op " << c.op;
    }
    // Only posts carry a level.
    const auto anyLevel = Level(CLevelParam::GREATER_EQUAL, 1);
    EXPECT_FALSE(Judge(*anyLevel, THREAD).matched);
    EXPECT_FALSE(Judge(*anyLevel, LZL).matched);
}

TEST(FloorConditionTest, ComparesTheFloorOfPostsAndTheirSubPosts)
{
    // An empty floor must not be read as 0, which would satisfy "at most 100".
    const NumberCase cases[] = {
        {QStringLiteral("1"), CFloorParam::EQUAL, 1, true},
        {QStringLiteral("2"), CFloorParam::EQUAL, 1, false},
        {QStringLiteral("2"), CFloorParam::LESS_EQUAL, 2, true},
        {QStringLiteral("3"), CFloorParam::LESS_EQUAL, 2, false},
        {QStringLiteral("30"), CFloorParam::GREATER_EQUAL, 30, true},
        {QStringLiteral("29"), CFloorParam::GREATER_EQUAL, 30, false},
        {QString(), CFloorParam::LESS_EQUAL, 100, false},
    };
    for (const NumberCase& c : cases) {
        const auto floor = Floor(c.op, c.limit);
        EXPECT_EQ(Judge(*floor, Post(c.itemValue, QStringLiteral("text"))).matched, c.matches)
            << "post floor " << c.itemValue.toStdString() << " op " << c.op;
        // A sub-post is judged by the floor it carries, with the same results as a post on that
        // floor.
        EXPECT_EQ(Judge(*floor, Lzl(c.itemValue, QStringLiteral("text"))).matched, c.matches)
            << "sub-post floor " << c.itemValue.toStdString() << " op " << c.op;
    }
    EXPECT_FALSE(Judge(*Floor(CFloorParam::GREATER_EQUAL, 1), THREAD).matched) << "threads have no floor";
}

TEST(TimeConditionTest, ComparesCreationTimeOfEveryItem)
{
    struct Case {
        int64_t createTime;
        int op;
        int64_t limit;
        bool matches;
    };
    // The two cases with time 0 would both hold by arithmetic, as 0 <= 1000 and 0 >= -1000. They
    // are expected to fail because 0 stands for a missing time, which is also why the signed case
    // uses -5 and not 0.
    const Case cases[] = {
        {1000, CTimeParam::NOT_AFTER, 1000, true},
        {1001, CTimeParam::NOT_AFTER, 1000, false},
        {1000, CTimeParam::NOT_BEFORE, 1000, true},
        {999, CTimeParam::NOT_BEFORE, 1000, false},
        {-5, CTimeParam::NOT_AFTER, 0, true},           // signed comparison
        {0, CTimeParam::NOT_AFTER, 1000, false},        // no time given: never
        {0, CTimeParam::NOT_BEFORE, -1000, false},
        {1000, 2, 1000, false},
    };
    for (const Case& c : cases) {
        const auto time = Time(c.op, c.limit);
        // The shared items are const, so each case changes copies and leaves the originals as the
        // other tests expect them.
        ThreadInfo thread = THREAD;
        thread.createTime = c.createTime;
        PostInfo post = POST;
        post.createTime = c.createTime;
        LzlInfo lzl = LZL;
        lzl.createTime = c.createTime;
        EXPECT_EQ(Judge(*time, thread).matched, c.matches) << c.createTime << " op " << c.op;
        EXPECT_EQ(Judge(*time, post).matched, c.matches) << c.createTime << " op " << c.op;
        EXPECT_EQ(Judge(*time, lzl).matched, c.matches) << c.createTime << " op " << c.op;
    }
}

TEST(ConditionDescriptionTest, EachTypeDescribesItsParameter)
{
    // A condition of a type the program does not know keeps its name and has no parameters to
    // show. Its description must still name it, so that the user can see what the rule contains.
    const auto unknown = std::make_shared<CDefaultConditionParam>(QStringLiteral("投票条件"), nullptr);
    // The descriptions state what differs from the plain case: the note on ignoring case appears
    // only when it is switched on, and the verb changes with the not, include and regular
    // expression switches. Each is asked through the base class, as a list of mixed conditions
    // would do.
    const struct {
        std::shared_ptr<CConditionParam> param;
        QString description;
    } cases[] = {
        {Keyword(CKeywordParam::TITLE, QStringLiteral("广告")), QStringLiteral("主题标题含有\"广告\"")},
        {Keyword(CKeywordParam::AUTHOR, QStringLiteral("a+"), true, true, 0, 1),
         QStringLiteral("作者名不匹配正则表达式\"a+\"，忽略大小写")},
        {Keyword(CKeywordParam::LZL_CONTENT, QStringLiteral("x")), QStringLiteral("楼中楼内容含有\"x\"")},
        {Level(CLevelParam::GREATER_EQUAL, 5), QStringLiteral("等级 >= 5")},
        {Level(CLevelParam::LESS_EQUAL, 18), QStringLiteral("等级 <= 18")},
        {Floor(CFloorParam::EQUAL, 1), QStringLiteral("楼层 = 1")},
        {Floor(CFloorParam::GREATER_EQUAL, 30), QStringLiteral("楼层 >= 30")},
        // 2024-01-02 03:04:05 in Asia/Shanghai, the zone tests run in.
        {Time(CTimeParam::NOT_AFTER, 1704135845), QStringLiteral("时间 <= 2024-01-02 03:04:05")},
        {unknown, QStringLiteral("未知条件：投票条件")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.param->GetDescription(), c.description);
}

// Reads one condition the way a rule list does: the "value" element of an item.
std::shared_ptr<CConditionParam> ReadCondition(const char* valueXml)
{
    tinyxml2::XMLDocument document;
    // The option looks for a child called "value" in the element it is given, so the text needs an
    // element around it.
    const std::string xml = std::string("<item>") + valueXml + "</item>";
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    // The default is null, so a missing "value" element can be told from one that was read.
    COption<std::shared_ptr<CConditionParam>> option("value", nullptr);
    option.Read(*document.RootElement());
    return *option;
}

// A copy: the parameter read dies with the pointer the reader returned.
template <class Param>
Param As(const std::shared_ptr<CConditionParam>& param)
{
    // A null pointer and a condition of another type both give null here. The test is then marked
    // as failed and goes on with a default object, so the caller has nothing to dereference by
    // mistake.
    const auto* typed = dynamic_cast<const Param*>(param.get());
    EXPECT_NE(typed, nullptr) << "read as another type";
    return typed != nullptr ? *typed : Param();
}

TEST(ConditionXmlTest, MissingOrRejectedFieldsTakeTheirDefaults)
{
    {
        // Operator 2 does not exist and level 19 is one above the highest, so each falls back to
        // its own default, "at most" and 1. The next element holds the largest values still
        // accepted, 1 and 18, and keeps both.
        const auto level = As<CLevelParam>(
            ReadCondition("<value><Name>等级条件</Name><Operator>2</Operator><Level>19</Level></value>"));
        EXPECT_EQ(level.m_operator, CLevelParam::LESS_EQUAL);
        EXPECT_EQ(level.m_level, 1);
        const auto top = As<CLevelParam>(
            ReadCondition("<value><Name>等级条件</Name><Operator>1</Operator><Level>18</Level></value>"));
        EXPECT_EQ(top.m_operator, CLevelParam::GREATER_EQUAL);
        EXPECT_EQ(top.m_level, 18);
    }
    {
        // A time read without "Time" is 0, not the moment of reading.
        const auto time = As<CTimeParam>(ReadCondition("<value><Name>时间条件</Name><Operator>7</Operator></value>"));
        // The default operator differs by type: an unknown one becomes "not before" here, but "at
        // most" for levels and floors.
        EXPECT_EQ(time.m_operator, CTimeParam::NOT_BEFORE);
        EXPECT_EQ(time.m_time, 0);
        // A negative time, one day before the epoch, is a valid value and must not be replaced by
        // the default.
        const auto past = As<CTimeParam>(
            ReadCondition("<value><Name>时间条件</Name><Operator>0</Operator><Time>-86400</Time></value>"));
        EXPECT_EQ(past.m_operator, CTimeParam::NOT_AFTER);
        EXPECT_EQ(past.m_time, -86400);
    }
    {
        // Operator 3 is one past the last and floor 0 is below the first, so the defaults "at
        // most" and 2 apply. The high case after it shows that floors are not capped the way
        // levels are.
        const auto floor = As<CFloorParam>(
            ReadCondition("<value><Name>楼层条件</Name><Operator>3</Operator><Floor>0</Floor></value>"));
        EXPECT_EQ(floor.m_operator, CFloorParam::LESS_EQUAL);
        EXPECT_EQ(floor.m_floor, 2);
        const auto high = As<CFloorParam>(
            ReadCondition("<value><Name>楼层条件</Name><Operator>2</Operator><Floor>5000</Floor></value>"));
        EXPECT_EQ(high.m_operator, CFloorParam::GREATER_EQUAL);
        EXPECT_EQ(high.m_floor, 5000);
    }
    {
        // Range 6 is one past ALL_CONTENT and falls back to it. The fields left out give a plain
        // "contains" without negation and an empty keyword.
        const auto bare = As<CKeywordParam>(ReadCondition("<value><Name>关键词条件</Name><Range>6</Range></value>"));
        EXPECT_EQ(bare.m_range, CKeywordParam::ALL_CONTENT);
        EXPECT_EQ(bare.m_not, 0);
        EXPECT_EQ(bare.m_include, 1);
        EXPECT_EQ(bare.m_keyword, RegexText());
        // Range and Include are 0 here, which has to be kept as a value and not taken for a
        // missing field: their defaults would be ALL_CONTENT and 1.
        const auto full = As<CKeywordParam>(ReadCondition(
            "<value><Name>关键词条件</Name><Range>0</Range><Not>1</Not><Include>0</Include>"
            "<Keyword><IsRegex>1</IsRegex><IgnoreCase>1</IgnoreCase><Text>ab+c</Text></Keyword></value>"));
        EXPECT_EQ(full.m_range, CKeywordParam::TITLE);
        EXPECT_EQ(full.m_not, 1);
        EXPECT_EQ(full.m_include, 0);
        EXPECT_EQ(full.m_keyword, RegexText(QStringLiteral("ab+c"), true, true));
    }
    EXPECT_EQ(ReadCondition("<other/>"), nullptr) << "no \"value\" element: no condition";
}

TEST(ConditionXmlTest, EveryBuiltInParameterSurvivesWriteAndRead)
{
    // The values differ from the defaults, so a field lost on the way would show. The keyword
    // holds markup characters, quotes and a trailing blank, which must come back unchanged after
    // being escaped in the XML.
    const std::shared_ptr<CConditionParam> params[] = {
        Keyword(CKeywordParam::AUTHOR, QStringLiteral("<b>&\"x\" "), true, true, 0, 1),
        Level(CLevelParam::GREATER_EQUAL, 7),
        Time(CTimeParam::NOT_AFTER, 1704135845),
        Floor(CFloorParam::EQUAL, 3),
    };
    for (const auto& param : params) {
        tinyxml2::XMLDocument document;
        // The document owns the element it creates, so there is nothing to delete here. The
        // element must stay in use no longer than the document lives.
        tinyxml2::XMLElement* item = document.NewElement("item");
        document.InsertEndChild(item);
        COption<std::shared_ptr<CConditionParam>> option("value", nullptr);
        *option = param;
        option.Write(*item);

        // Puts the option back to null, so what is compared below must come from the XML and
        // cannot be left over from the assignment.
        option.UseDefault();
        option.Read(*item);
        // Stops the test before the null pointer would be used in the two lines below.
        ASSERT_NE(*option, nullptr);
        EXPECT_EQ(option->get()->m_conditionName, param->m_conditionName);
        // The description is made from the parameter's fields, so comparing it covers operator,
        // limit and switches without naming each type.
        EXPECT_EQ(option->get()->GetDescription(), param->GetDescription());
    }
}

}  // namespace
