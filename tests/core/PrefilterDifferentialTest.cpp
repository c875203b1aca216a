// The rule listeners pass over rules with the keyword prefilter; their
// answers must stay exactly those of trying every rule in order. Random
// plans and items, written from characters whose case mapping is tricky, are
// judged both ways, and the plans are changed between items the ways
// editors and loaders change them.

#include "CoreTestSupport.h"

#include <core/CoreEvents.h>
#include <core/KVNCoreConfig.h>

#include <helper/Encoding.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <iterator>
#include <random>
#include <vector>

using namespace core_test;

namespace {

struct Verdict {
    int result = 0;
    QString message;
    int forceToConfirm = 0;
    int pos = 0;
    int length = 0;

    bool operator==(const Verdict&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Verdict& v)
{
    return out << "{result " << v.result << ", message \"" << v.message.toStdString() << "\", force "
               << v.forceToConfirm << ", pos " << v.pos << ", length " << v.length << "}";
}

// The judgement as the rules themselves give it, every rule tried in order.
template <class Item>
Verdict RuleByRule(CKVNCoreConfig& config, const Item& item, Verdict verdict)
{
    for (const CRule& rule : *config.m_trustedRules) {
        if (rule.Match(item, verdict.pos, verdict.length)) {
            verdict.result = 0;
            return verdict;
        }
    }
    for (CIllegalRule& rule : *config.m_illegalRules) {
        if (rule.Match(item, verdict.pos, verdict.length)) {
            verdict.forceToConfirm = rule.m_forceToConfirm;
            ++rule.m_trigCount;
            verdict.message = QStringLiteral("<font color=red> 触发违规规则 </font>") + HTMLEscape(rule.m_name);
            verdict.result = 1;
            return verdict;
        }
    }
    verdict.result = 0;
    return verdict;
}

template <class Item>
Verdict ByListeners(CheckIllegalEvent<Item>& event, const Item& item, Verdict verdict)
{
    event(item, verdict.result, verdict.message, verdict.forceToConfirm, verdict.pos, verdict.length);
    return verdict;
}

std::vector<int> TrigCounts(const CKVNCoreConfig& config)
{
    std::vector<int> counts;
    for (const CIllegalRule& rule : *config.m_illegalRules)
        counts.push_back(rule.m_trigCount);
    return counts;
}

void SetTrigCounts(CKVNCoreConfig& config, const std::vector<int>& counts)
{
    for (size_t i = 0; i < counts.size(); ++i)
        (*config.m_illegalRules)[i].m_trigCount = counts[i];
}

// Pieces of text whose lower case is not what it seems: the Kelvin and Ohm
// signs, long s, sharp s and its capital, dotted and dotless i, final sigma,
// fullwidth letters, a Deseret pair and its lower case, an emoji, lone halves
// of pairs (which patterns see as U+FFFD), line breaks; and Chinese text that
// keywords are mostly made of.
QString Piece(std::mt19937& random)
{
    static const std::vector<QString> pieces = [] {
        std::vector<QString> list;
        for (const char16_t* text :
             {u"a", u"A", u"k", u"K", u"\u212A", u"s", u"S", u"\u017F", u"\u00DF", u"\u1E9E", u"i", u"I", u"\u0130",
              u"\u0131", u"\u03A3", u"\u03C3", u"\u03C2", u"\u2126", u"\u03C9", u"\uFF21", u"\uFF41", u"广", u"告",
              u"微", u"信", u"加", u"\r", u"\n", u" ", u"<", u"\uFFFD", u"\U00010400", u"\U00010428", u"\U0001F600"})
            list.push_back(QString::fromUtf16(text));
        list.push_back(QString(QChar(char16_t(0xD83D))));
        list.push_back(QString(QChar(char16_t(0xDE00))));
        return list;
    }();
    return pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
}

// A condition type as a plug-in may add one: it writes pos and length the
// way text conditions do, so no rule may be passed over on the strength of
// a condition that comes after it.
class CMarkingParam : public CConditionParam {
public:
    CMarkingParam() : CConditionParam(Name()) {}
    static QString Name() { return QStringLiteral("测试标记条件"); }
};

class CMarkingCondition : public CCondition {
public:
    CMarkingCondition() : CCondition(CMarkingParam::Name()) {}

    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam&) override
    {
        return std::make_unique<CMarkingParam>();
    }
    bool MatchThread(const CConditionParam&, const ThreadInfo& thread, int& pos, int& length) override
    {
        return Mark(thread.title.size(), pos, length);
    }
    bool MatchPost(const CConditionParam&, const PostInfo& post, int& pos, int& length) override
    {
        return Mark(post.content.size(), pos, length);
    }
    bool MatchLzl(const CConditionParam&, const LzlInfo& lzl, int& pos, int& length) override
    {
        return Mark(lzl.content.size(), pos, length);
    }

private:
    static bool Mark(qsizetype size, int& pos, int& length)
    {
        pos = int(size % 5);
        length = 1;
        return size % 2 == 0;
    }
};

void RegisterMarkingCondition()
{
    static CMarkingCondition marking;
    static const bool registered = CCondition::AddCondition(marking);
    ASSERT_TRUE(registered);
}

class RandomWorld {
public:
    explicit RandomWorld(uint32_t seed) : m_random(seed) {}

    int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    QString Text(int maxPieces)
    {
        QString text;
        for (int i = Below(maxPieces + 1); i > 0; --i)
            text += Piece(m_random);
        m_texts.push_back(text);
        return text;
    }

    // Often a piece of a text already made, cut anywhere (a pair included),
    // so that keywords are found often and in every case form.
    QString KeywordText()
    {
        if (!m_texts.empty() && Chance(0.6)) {
            const QString& source = m_texts[size_t(Below(int(m_texts.size())))];
            if (!source.isEmpty()) {
                const int start = Below(int(source.size()));
                return source.mid(start, 1 + Below(std::min<int>(4, int(source.size()) - start)));
            }
        }
        return Chance(0.05) ? QString() : Text(3);
    }

    // A pattern of literal pieces, classes, groups and anchors, each maybe
    // quantified: what the prefilter reads a required text from.
    QString Pattern()
    {
        // With the rules' own escapes, and pieces that leave a pattern that
        // does not compile (its rule is switched off).
        static const char16_t* const others[] = {u".",     u"[广告a]", u"(微|信)", u"\\s", u"^",
                                                 u"$",     u"\\d",    u"|",       u"\\u5e7f", u"[\\u4e00-\\u9fa5]",
                                                 u"\\x4B", u"[^]",    u"(",       u"\\uD83D"};
        static const char16_t* const quantifiers[] = {u"", u"", u"", u"?", u"*", u"+", u"{2}", u"{0,2}", u"+?"};
        QString pattern;
        for (int i = 1 + Below(4); i > 0; --i) {
            if (Chance(0.7)) {
                const QString piece = Piece(m_random);
                const bool raw = piece.front().isSurrogate() || piece.front() == QChar(QChar::ReplacementCharacter);
                pattern += raw ? piece : QRegularExpression::escape(piece);
            } else {
                pattern += QString::fromUtf16(others[Below(int(std::size(others)))]);
            }
            pattern += QString::fromUtf16(quantifiers[Below(9)]);
        }
        return pattern;
    }

    std::shared_ptr<CConditionParam> Condition()
    {
        switch (Below(10)) {
        case 0:
            return Level(Below(3), 1 + Below(6));
        case 1:
            return Floor(Below(4), 1 + Below(4));
        case 2:
            return Time(Below(3), 1000 + Below(3) * 500);
        case 3:
            if (Chance(0.3))
                return nullptr;
            if (Chance(0.5))
                return std::make_shared<CMarkingParam>();
            return std::make_shared<CDefaultConditionParam>(QStringLiteral("插件条件"), nullptr);
        case 4:
            return Keyword(Below(7), Pattern(), true, Chance(0.5), Chance(0.85) ? 1 : 0, Chance(0.15) ? 1 : 0);
        default:
            return Keyword(Below(7), KeywordText(), false, Chance(0.4), Chance(0.85) ? 1 : 0, Chance(0.25) ? 1 : 0);
        }
    }

    template <class Rule>
    Rule MakeRandomRule()
    {
        std::vector<std::shared_ptr<CConditionParam>> conditions;
        for (int i = Chance(0.03) ? 0 : 1 + Below(3); i > 0; --i)
            conditions.push_back(Condition());
        // Mostly one keyword: the rules the prefilter passes over.
        if (conditions.size() > 1 && Chance(0.5))
            conditions.resize(1);
        Rule rule = MakeRule<Rule>(QStringLiteral("规则<%1>").arg(m_ruleNumber++), std::move(conditions));
        if constexpr (std::is_same_v<Rule, CIllegalRule>)
            rule.m_forceToConfirm = Below(2);
        return rule;
    }

    void FillPlan(CKVNCoreConfig& config, int illegalRules)
    {
        config.m_trustedRules->clear();
        config.m_illegalRules->clear();
        for (int i = Below(4); i > 0; --i)
            config.m_trustedRules->push_back(MakeRandomRule<CRule>());
        for (int i = illegalRules; i > 0; --i)
            config.m_illegalRules->push_back(MakeRandomRule<CIllegalRule>());
    }

    // Changes a keyword the ways code can: through Set, by assigning its
    // text alone (the case-insensitive form stays as it was), by writing into
    // its text, or by flipping its flags.
    void EditKeyword(CKeywordParam& keyword)
    {
        switch (Below(5)) {
        case 0:
            keyword.m_keyword.Set(KeywordText(), false, Chance(0.5));
            break;
        case 1:
            keyword.m_keyword.text = KeywordText();
            break;
        case 2:
            if (!keyword.m_keyword.text.isEmpty())
                keyword.m_keyword.text[0] = Piece(m_random).front();
            break;
        case 3:
            keyword.m_not = !keyword.m_not;
            keyword.m_range = Below(6);
            break;
        default:
            keyword.m_conditionName = Chance(0.5) ? QStringLiteral("别的") : CKeywordCondition::Name();
            break;
        }
    }

    // Changes the plan the ways editors and loaders do: whole rules and
    // conditions replaced, added, removed and moved; conditions of trusted
    // rules also edited where they stand.
    void Change(CKVNCoreConfig& config)
    {
        std::vector<CIllegalRule>& rules = *config.m_illegalRules;
        if (!config.m_trustedRules->empty() && Chance(0.2)) {
            CRule& trusted = (*config.m_trustedRules)[size_t(Below(int(config.m_trustedRules->size())))];
            for (const auto& condition : trusted.m_conditions) {
                if (auto* keyword = dynamic_cast<CKeywordParam*>(condition.get()))
                    EditKeyword(*keyword);
            }
            return;
        }
        if (rules.empty() || Chance(0.1)) {
            rules.push_back(MakeRandomRule<CIllegalRule>());
            return;
        }
        CIllegalRule& rule = rules[size_t(Below(int(rules.size())))];
        switch (Below(6)) {
        case 0: {
            // The settings window's way: an edited copy replaces the rule.
            CIllegalRule edited = rule;
            for (const auto& condition : edited.m_conditions) {
                if (auto* keyword = dynamic_cast<CKeywordParam*>(condition.get()))
                    EditKeyword(*keyword);
            }
            rule = edited;
            break;
        }
        case 1:
            if (!rule.m_conditions.empty())
                rule.m_conditions[size_t(Below(int(rule.m_conditions.size())))] = Condition();
            break;
        case 2:
            rule.m_conditions.push_back(Condition());
            break;
        case 3:
            rule = MakeRandomRule<CIllegalRule>();
            break;
        case 4:
            rules.erase(rules.begin() + Below(int(rules.size())));
            break;
        default:
            std::swap(rules.front(), rules.back());
            break;
        }
    }

    // Edits the conditions of one illegal rule where they stand, as the
    // settings window's pages do while it applies them inside the change
    // hooks.
    void EditInPlace(CKVNCoreConfig& config)
    {
        std::vector<CIllegalRule>& rules = *config.m_illegalRules;
        if (rules.empty())
            return;
        for (const auto& condition : rules[size_t(Below(int(rules.size())))].m_conditions) {
            if (auto* keyword = dynamic_cast<CKeywordParam*>(condition.get()))
                EditKeyword(*keyword);
            else if (auto* level = dynamic_cast<CLevelParam*>(condition.get()))
                level->m_level = 1 + Below(6);
        }
    }

    Verdict StartingVerdict()
    {
        // Random starting positions show whether a rule passed over would
        // have written them.
        return Verdict{0, QString(), 0, Below(50) - 1, Below(50) - 1};
    }

    ThreadInfo MakeThread()
    {
        ThreadInfo thread =
            core_test::Thread(QStringLiteral("7"), Text(8), Text(12), Text(4), Chance(0.8) ? 1000 + Below(1000) : 0);
        // Keywords cut from the whole content may span the title's end.
        m_texts.push_back(thread.GetContent());
        return thread;
    }

    PostInfo MakePost()
    {
        return core_test::Post(QString::number(1 + Below(3)), Text(14), Chance(0.9) ? QString::number(1 + Below(6)) : QString(),
                               Text(4), Chance(0.8) ? 1000 + Below(1000) : 0);
    }

    LzlInfo MakeLzl()
    {
        return core_test::Lzl(Chance(0.9) ? QString::number(1 + Below(3)) : QString(), Text(10), Text(4),
                              Chance(0.8) ? 1000 + Below(1000) : 0);
    }

private:
    std::mt19937 m_random;
    std::vector<QString> m_texts;
    int m_ruleNumber = 0;
};

template <class Item>
void ExpectSameJudgement(CKVNCoreConfig& config, CheckIllegalEvent<Item>& event, const Item& item, const Verdict& start,
                         uint32_t seed, int step)
{
    const std::vector<int> before = TrigCounts(config);
    const Verdict expected = RuleByRule(config, item, start);
    const std::vector<int> expectedCounts = TrigCounts(config);
    SetTrigCounts(config, before);

    const Verdict actual = ByListeners(event, item, start);
    ASSERT_EQ(actual, expected) << "seed " << seed << ", step " << step << ", item \""
                                << item.GetContent().toStdString() << "\"";
    ASSERT_EQ(TrigCounts(config), expectedCounts) << "seed " << seed << ", step " << step;
}

class PrefilterDifferentialTest : public testing::Test {
protected:
    MessageRecorder m_messages;
    CKVNCoreConfig m_config{"Plan"};
    CurrentConfig m_current{m_config};

    void RunWorld(uint32_t seed, int illegalRules, int items)
    {
        RegisterMarkingCondition();
        RandomWorld world(seed);
        world.FillPlan(m_config, illegalRules);
        for (int step = 0; step < items; ++step) {
            if (world.Chance(0.15))
                world.Change(m_config);
            if (world.Chance(0.1)) {
                m_config.OnChange();
                world.EditInPlace(m_config);
                m_config.PostChange();
            }
            const Verdict start = world.StartingVerdict();
            switch (world.Below(3)) {
            case 0:
                ExpectSameJudgement(m_config, g_checkThreadIllegalEvent, world.MakeThread(), start, seed, step);
                break;
            case 1:
                ExpectSameJudgement(m_config, g_checkPostIllegalEvent, world.MakePost(), start, seed, step);
                break;
            default:
                ExpectSameJudgement(m_config, g_checkLzlIllegalEvent, world.MakeLzl(), start, seed, step);
                break;
            }
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_F(PrefilterDifferentialTest, SmallPlansAnswerAsEveryRuleTriedInOrder)
{
    for (uint32_t seed = 1; seed <= 250 && !HasFatalFailure(); ++seed)
        RunWorld(seed, 1 + int(seed % 12), 40);
}

TEST_F(PrefilterDifferentialTest, LargePlansAnswerAsEveryRuleTriedInOrder)
{
    for (uint32_t seed = 1000; seed < 1010 && !HasFatalFailure(); ++seed)
        RunWorld(seed, 300, 300);
}

TEST_F(PrefilterDifferentialTest, KeywordsAtTheEdgesOfTitleAndSummary)
{
    // A thread's title and summary are searched as one text joined by CR
    // LF; a keyword reaching over the join is in the content but in neither
    // the title nor the summary.
    RegisterMarkingCondition();
    const ThreadInfo thread = Thread(QStringLiteral("7"), QStringLiteral("标题"), QStringLiteral("摘要"));
    const QString keywords[] = {QStringLiteral("题\r"), QStringLiteral("\n摘"), QStringLiteral("题\r\n摘"),
                                QStringLiteral("标题"), QStringLiteral("摘要"), QStringLiteral("\r\n")};
    const int ranges[] = {CKeywordParam::TITLE, CKeywordParam::PREVIEW, CKeywordParam::ALL_CONTENT};
    for (const QString& keyword : keywords) {
        for (const int range : ranges) {
            for (const int negate : {0, 1}) {
                m_config.m_illegalRules->clear();
                // The marking condition matches this thread and writes pos,
                // so whether the rule is tried shows in the answer.
                m_config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
                    QStringLiteral("边界"),
                    {Keyword(range, keyword, false, true, 1, negate), std::make_shared<CMarkingParam>()}));
                // Twice: the first judgement of a changed plan sums it up anew.
                for (int round = 0; round < 2; ++round)
                    ExpectSameJudgement(m_config, g_checkThreadIllegalEvent, thread, Verdict{0, QString(), 0, -1, -1},
                                        0, range * 2 + negate);
            }
        }
    }
}

TEST_F(PrefilterDifferentialTest, PatternsSeeLoneHalvesOfPairsAsReplacementCharacters)
{
    // A pattern is run over text whose lone halves of pairs are replaced by
    // U+FFFD, so a U+FFFD in a pattern matches one in the item.
    const QString broken = QStringLiteral("表情") + QChar(char16_t(0xD83D)) + QStringLiteral("坏了");
    for (const QString& pattern : {QString(QChar(QChar::ReplacementCharacter)),
                                   QStringLiteral("情") + QChar(QChar::ReplacementCharacter) + QStringLiteral("坏")}) {
        m_config.m_illegalRules->clear();
        m_config.m_illegalRules->push_back(
            MakeRule<CIllegalRule>(QStringLiteral("乱码"), {Keyword(CKeywordParam::ALL_CONTENT, pattern, true)}));
        for (int round = 0; round < 2; ++round) {
            const Verdict verdict = ByListeners(g_checkPostIllegalEvent, Post(QStringLiteral("2"), broken), {});
            EXPECT_EQ(verdict.result, 1) << "round " << round;
        }
    }
}

// The settings window's "确定" edits conditions where they stand, inside the
// change hooks: the next item is judged by the new keyword.
TEST_F(PrefilterDifferentialTest, KeywordEditedInPlaceInsideTheHooksIsSeen)
{
    m_config.m_illegalRules->push_back(
        MakeRule<CIllegalRule>(QStringLiteral("甲"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))}));
    const PostInfo advert = Post(QStringLiteral("2"), QStringLiteral("广告"));
    const PostInfo wechat = Post(QStringLiteral("2"), QStringLiteral("加微信"));
    EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, wechat, {}).result, 0);
    EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, advert, {}).result, 1);

    m_config.OnChange();
    auto& keyword = static_cast<CKeywordParam&>(*(*m_config.m_illegalRules)[0].m_conditions[0]);
    keyword.m_keyword.Set(QStringLiteral("微信"), false, false);
    m_config.PostChange();
    EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, wechat, {}).result, 1);
    EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, advert, {}).result, 0);
}

TEST_F(PrefilterDifferentialTest, ConfigurationsTakeTurns)
{
    // Two plans judged in turn through the one prefilter, as when the
    // application switches accounts: neither is judged by the other's rules.
    CKVNCoreConfig other("Plan");
    m_config.m_illegalRules->push_back(
        MakeRule<CIllegalRule>(QStringLiteral("甲"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))}));
    other.m_illegalRules->push_back(
        MakeRule<CIllegalRule>(QStringLiteral("乙"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("微信"))}));
    const PostInfo advert = Post(QStringLiteral("2"), QStringLiteral("广告"));
    const PostInfo wechat = Post(QStringLiteral("2"), QStringLiteral("加微信"));
    for (int round = 0; round < 3; ++round) {
        g_pKvnCoreConfig = &m_config;
        EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, advert, {}).result, 1);
        EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, wechat, {}).result, 0);
        g_pKvnCoreConfig = &other;
        EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, advert, {}).result, 0);
        EXPECT_EQ(ByListeners(g_checkPostIllegalEvent, wechat, {}).result, 1);
    }
    g_pKvnCoreConfig = &m_config;
}

}  // namespace
