#include <core/KeywordPrefilter.h>

#include "KeywordPrefilterAutomaton.h"

#include <core/FloorCondition.h>
#include <core/KVNCoreConfig.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/Rule.h>
#include <core/TimeCondition.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {

enum Kind : uint8_t { THREAD = 0, POST = 1, LZL = 2, KIND_COUNT = 3 };

// The texts a keyword range reads, as bits: where a keyword was found in an
// item, and where a rule looks for it.
enum Region : uint8_t {
    NO_REGION = 0,
    TITLE = 1,    // a thread's title
    PREVIEW = 2,  // a thread's summary
    CONTENT = 4,  // GetContent(): a thread's title, CR LF and summary; a post's or sub-post's content
    AUTHOR = 8,   // authorNameShow
};

Kind KindOf(const TBObject& item)
{
    switch (item.objectType) {
    case TBObject::THREAD_OBJECT:
        return THREAD;
    case TBObject::POST_OBJECT:
        return POST;
    default:
        return LZL;
    }
}

// The region a keyword condition's range selects for an item kind, as the
// keyword condition selects it; NO_REGION where the range selects no text,
// so that the condition fails without a search.
Region RegionOf(int range, Kind kind)
{
    switch (range) {
    case CKeywordParam::TITLE:
        return kind == THREAD ? TITLE : NO_REGION;
    case CKeywordParam::PREVIEW:
        return kind == THREAD ? PREVIEW : NO_REGION;
    case CKeywordParam::POST_CONTENT:
        return kind == POST ? CONTENT : NO_REGION;
    case CKeywordParam::LZL_CONTENT:
        return kind == LZL ? CONTENT : NO_REGION;
    case CKeywordParam::AUTHOR:
        return AUTHOR;
    case CKeywordParam::ALL_CONTENT:
        return CONTENT;
    default:
        return NO_REGION;
    }
}

// What the summary relies on of one condition. The held copies keep the
// parameter and its strings alive, so an address seen again is the same
// object and a string whose data did not move has not changed (writing to a
// shared string detaches it).
struct ConditionStamp {
    std::shared_ptr<const CConditionParam> param;
    QString name;
    bool keyword = false;
    int range = 0;
    int negate = 0;
    int include = 0;
    bool isRegex = false;
    bool ignoreCase = false;
    QString text;
    QString lowerText;

    static bool SameString(const QString& now, const QString& held)
    {
        return now.constData() == held.constData() && now.size() == held.size();
    }

    bool Matches(const CConditionParam* now) const
    {
        if (now != param.get())
            return false;
        if (now == nullptr)
            return true;
        if (!SameString(now->m_conditionName, name))
            return false;
        if (!keyword)
            return true;
        const auto& k = static_cast<const CKeywordParam&>(*now);
        return k.m_range == range && k.m_not == negate && k.m_include == include && k.m_keyword.isRegex == isRegex &&
               k.m_keyword.ignoreCase == ignoreCase && SameString(k.m_keyword.text, text) &&
               SameString(k.m_keyword.lowerText, lowerText);
    }
};

// A fact about an item that makes a rule fail without writing anything.
struct Exclusion {
    static constexpr uint32_t ALWAYS = std::numeric_limits<uint32_t>::max();
    uint32_t keyword = ALWAYS;  // a keyword of the automaton, or ALWAYS
    uint8_t region = NO_REGION;
    bool whenFound = false;     // excluded when found in region (else when absent)
};

struct KindPlan {
    uint32_t firstExclusion = 0;
    uint32_t exclusionCount = 0;
    // The leading conditions the exclusions rely on.
    uint32_t checkedConditions = 0;
};

struct RuleSummary {
    uint32_t firstStamp = 0;
    uint32_t stampCount = 0;
    std::array<KindPlan, KIND_COUNT> kinds;
};

enum class ConditionClass { NEVER_WRITES, KEYWORD, OTHER };

// By the type the registry dispatches to and the parameter's own class:
// only the core's own types are known not to write pos and length.
ConditionClass Classify(const CConditionParam& param)
{
    const CCondition& type = param.GetCondition();
    if (&type == &CKeywordCondition::GetInstance())
        return typeid(param) == typeid(CKeywordParam) ? ConditionClass::KEYWORD : ConditionClass::OTHER;
    if ((&type == &CLevelCondition::GetInstance() && typeid(param) == typeid(CLevelParam)) ||
        (&type == &CTimeCondition::GetInstance() && typeid(param) == typeid(CTimeParam)) ||
        (&type == &CFloorCondition::GetInstance() && typeid(param) == typeid(CFloorParam)))
        return ConditionClass::NEVER_WRITES;
    return ConditionClass::OTHER;
}

bool IsLowSurrogate(QChar ch)
{
    return ch.isLowSurrogate();
}

}  // namespace

struct CKeywordPrefilter::Summary {
    const CKVNCoreConfig* config = nullptr;
    std::array<std::vector<RuleSummary>, 2> rules;
    std::vector<ConditionStamp> stamps;
    std::vector<Exclusion> exclusions;
    CKeywordAutomaton automaton;
    // Per keyword of the automaton: the item it was last found in, and in
    // which regions of that item.
    std::vector<uint32_t> foundInItem;
    std::vector<uint8_t> foundRegions;
    uint32_t item = 0;
    // A rule no longer matches its summary: make it again before the next item.
    bool stale = false;

    bool Describes(const CKVNCoreConfig& current) const
    {
        return config == &current && !stale && rules[TRUSTED_RULES].size() == current.m_trustedRules->size() &&
               rules[ILLEGAL_RULES].size() == current.m_illegalRules->size();
    }

    void NextItem()
    {
        if (++item == 0) {
            std::fill(foundInItem.begin(), foundInItem.end(), 0);
            item = 1;
        }
    }

    void MarkFound(uint32_t keyword, uint8_t regions)
    {
        if (foundInItem[keyword] != item) {
            foundInItem[keyword] = item;
            foundRegions[keyword] = regions;
        } else {
            foundRegions[keyword] |= regions;
        }
    }

    bool Found(uint32_t keyword, uint8_t region) const
    {
        return foundInItem[keyword] == item && (foundRegions[keyword] & region) != 0;
    }
};

namespace {

// Makes the summary of a configuration's rule lists.
class SummaryBuilder {
public:
    explicit SummaryBuilder(CKeywordPrefilter::Summary& summary) : m_summary(summary) {}

    template <class Rule>
    void AddList(CKeywordPrefilter::RuleList list, const std::vector<Rule>& rules)
    {
        std::vector<RuleSummary>& summaries = m_summary.rules[list];
        summaries.reserve(rules.size());
        for (const CRule& rule : rules)
            summaries.push_back(Summarize(rule));
    }

    void Finish()
    {
        m_summary.automaton = CKeywordAutomaton(m_keywords);
        m_summary.foundInItem.assign(m_keywords.size(), 0);
        m_summary.foundRegions.assign(m_keywords.size(), 0);
    }

private:
    RuleSummary Summarize(const CRule& rule)
    {
        RuleSummary summary;
        summary.firstStamp = uint32_t(m_summary.stamps.size());
        uint32_t stamped = 0;
        for (uint8_t kind = 0; kind < KIND_COUNT; ++kind) {
            summary.kinds[kind] = Plan(rule, Kind(kind));
            stamped = std::max(stamped, summary.kinds[kind].checkedConditions);
        }
        for (uint32_t i = 0; i < stamped; ++i)
            m_summary.stamps.push_back(Stamp(rule.m_conditions[i]));
        summary.stampCount = stamped;
        return summary;
    }

    // Walks the conditions as long as none of them can write pos or length
    // and collects the exclusions met on the way; the walk ends after the
    // first condition that writes when it matches (a plain keyword) or before
    // any other.
    KindPlan Plan(const CRule& rule, Kind kind)
    {
        KindPlan plan;
        plan.firstExclusion = uint32_t(m_summary.exclusions.size());
        const auto exclude = [&](uint32_t condition, Exclusion exclusion) {
            m_summary.exclusions.push_back(exclusion);
            ++plan.exclusionCount;
            plan.checkedConditions = condition + 1;
        };
        for (uint32_t i = 0; i < rule.m_conditions.size(); ++i) {
            const CConditionParam* param = rule.m_conditions[i].get();
            if (param == nullptr) {
                exclude(i, Exclusion{});
                break;
            }
            const ConditionClass conditionClass = Classify(*param);
            if (conditionClass == ConditionClass::NEVER_WRITES)
                continue;
            if (conditionClass == ConditionClass::OTHER)
                break;
            const auto& keyword = static_cast<const CKeywordParam&>(*param);
            const Region region = RegionOf(keyword.m_range, kind);
            if (region == NO_REGION) {
                exclude(i, Exclusion{});
                break;
            }
            // A regular expression may report a failed search to the user,
            // so it is always tried.
            if (keyword.m_keyword.isRegex)
                break;
            if (keyword.m_not) {
                // Negated, the condition never writes. Case-insensitive, the
                // automaton finds its keyword exactly where the condition
                // would, so finding it there excludes the rule.
                if (keyword.m_include && keyword.m_keyword.ignoreCase && !keyword.m_keyword.lowerText.isEmpty())
                    exclude(i, Exclusion{Keyword(keyword.m_keyword.lowerText), region, true});
                continue;
            }
            if (keyword.m_include) {
                const std::optional<QString> searched = SearchedForm(keyword.m_keyword);
                if (searched)
                    exclude(i, Exclusion{Keyword(*searched), region, false});
            }
            break;
        }
        return plan;
    }

    // What the automaton looks for in place of a plain keyword: the form the
    // condition searches when it ignores case; else the lower case of the
    // keyword, which is in the lower-cased text wherever the keyword is in
    // the text, provided its ends are not halves of a pair that the text
    // might complete.
    static std::optional<QString> SearchedForm(const RegexText& keyword)
    {
        if (keyword.ignoreCase)
            return keyword.lowerText.isEmpty() ? std::nullopt : std::optional<QString>(keyword.lowerText);
        const QString& text = keyword.text;
        if (text.isEmpty() || IsLowSurrogate(text.front()) || text.back().isHighSurrogate())
            return std::nullopt;
        return CKeywordAutomaton::LowerCase(text);
    }

    uint32_t Keyword(const QString& form)
    {
        const auto [at, added] = m_keywordIds.try_emplace(form, uint32_t(m_keywords.size()));
        if (added)
            m_keywords.push_back(form);
        return at->second;
    }

    static ConditionStamp Stamp(const std::shared_ptr<CConditionParam>& param)
    {
        ConditionStamp stamp;
        stamp.param = param;
        if (!param)
            return stamp;
        stamp.name = param->m_conditionName;
        if (Classify(*param) == ConditionClass::KEYWORD) {
            const auto& keyword = static_cast<const CKeywordParam&>(*param);
            stamp.keyword = true;
            stamp.range = keyword.m_range;
            stamp.negate = keyword.m_not;
            stamp.include = keyword.m_include;
            stamp.isRegex = keyword.m_keyword.isRegex;
            stamp.ignoreCase = keyword.m_keyword.ignoreCase;
            stamp.text = keyword.m_keyword.text;
            stamp.lowerText = keyword.m_keyword.lowerText;
        }
        return stamp;
    }

    CKeywordPrefilter::Summary& m_summary;
    std::vector<QString> m_keywords;
    std::unordered_map<QString, uint32_t> m_keywordIds;
};

}  // namespace

CKeywordPrefilter::CKeywordPrefilter() = default;
CKeywordPrefilter::~CKeywordPrefilter() = default;

CKeywordPrefilter::Pass CKeywordPrefilter::Begin(const CKVNCoreConfig& config, const TBObject& item)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_summary || !m_summary->Describes(config)) {
        m_summary.reset();
        auto summary = std::make_unique<Summary>();
        summary->config = &config;
        try {
            SummaryBuilder builder(*summary);
            builder.AddList(TRUSTED_RULES, *config.m_trustedRules);
            builder.AddList(ILLEGAL_RULES, *config.m_illegalRules);
            builder.Finish();
        } catch (...) {
            // No summary (out of memory, too many distinct characters):
            // every rule is tried, as without the prefilter.
            summary = std::make_unique<Summary>();
            summary->config = &config;
            summary->rules[TRUSTED_RULES].resize(config.m_trustedRules->size());
            summary->rules[ILLEGAL_RULES].resize(config.m_illegalRules->size());
        }
        m_summary = std::move(summary);
    }
    m_summary->NextItem();
    return Pass(std::move(lock), *m_summary, item);
}

CKeywordPrefilter::Pass::Pass(std::unique_lock<std::mutex> lock, Summary& summary, const TBObject& item)
    : m_lock(std::move(lock)), m_summary(&summary), m_item(&item)
{
}

CKeywordPrefilter::Pass::Pass(Pass&&) noexcept = default;
CKeywordPrefilter::Pass::~Pass() = default;

bool CKeywordPrefilter::Pass::PassesOver(RuleList list, size_t index, const CRule& rule)
{
    Summary& summary = *m_summary;
    const std::vector<RuleSummary>& rules = summary.rules[list];
    if (index >= rules.size())
        return false;
    const RuleSummary& ruleSummary = rules[index];
    const Kind kind = KindOf(*m_item);
    const KindPlan& plan = ruleSummary.kinds[kind];
    if (plan.exclusionCount == 0)
        return false;

    if (rule.m_conditions.size() < plan.checkedConditions) {
        summary.stale = true;
        return false;
    }
    const ConditionStamp* stamp = summary.stamps.data() + ruleSummary.firstStamp;
    for (uint32_t i = 0; i < plan.checkedConditions; ++i) {
        if (!stamp[i].Matches(rule.m_conditions[i].get())) {
            summary.stale = true;
            return false;
        }
    }

    const Exclusion* exclusion = summary.exclusions.data() + plan.firstExclusion;
    for (uint32_t i = 0; i < plan.exclusionCount; ++i) {
        const Exclusion& e = exclusion[i];
        if (e.keyword == Exclusion::ALWAYS)
            return true;
        if (e.region == AUTHOR ? !m_authorScanned : !m_contentScanned)
            Scan(e.region == AUTHOR);
        if (summary.Found(e.keyword, e.region) == e.whenFound)
            return true;
    }
    return false;
}

void CKeywordPrefilter::Pass::Scan(bool author)
{
    Summary& summary = *m_summary;
    const CKeywordAutomaton& automaton = summary.automaton;
    const auto units = [](const QString& text) { return reinterpret_cast<const char16_t*>(text.constData()); };
    if (author) {
        m_authorScanned = true;
        const QString& name = m_item->authorNameShow;
        automaton.Scan(units(name), name.size(), CKeywordAutomaton::START, 0,
                       [&summary](uint32_t keyword, qsizetype) { summary.MarkFound(keyword, AUTHOR); });
        return;
    }
    m_contentScanned = true;
    if (m_item->objectType != TBObject::THREAD_OBJECT) {
        const QString& content = m_item->objectType == TBObject::POST_OBJECT
                                     ? static_cast<const PostInfo&>(*m_item).content
                                     : static_cast<const LzlInfo&>(*m_item).content;
        automaton.Scan(units(content), content.size(), CKeywordAutomaton::START, 0,
                       [&summary](uint32_t keyword, qsizetype) { summary.MarkFound(keyword, CONTENT); });
        return;
    }
    // A thread's content is its title, CR LF and its summary, read as one
    // text without putting it together; where an occurrence lies tells the
    // title and preview ranges apart.
    const auto& thread = static_cast<const ThreadInfo&>(*m_item);
    const qsizetype titleSize = thread.title.size();
    const qsizetype summaryStart = titleSize + 2;
    const auto found = [&](uint32_t keyword, qsizetype end) {
        const qsizetype start = end - automaton.KeywordLength(keyword);
        summary.MarkFound(keyword, uint8_t(CONTENT | (end <= titleSize ? TITLE : 0) |
                                           (start >= summaryStart ? PREVIEW : 0)));
    };
    static constexpr char16_t LINE_BREAK[] = u"\r\n";
    CKeywordAutomaton::State state = automaton.Scan(units(thread.title), titleSize, CKeywordAutomaton::START, 0, found);
    state = automaton.Scan(LINE_BREAK, 2, state, titleSize, found);
    automaton.Scan(units(thread.summary), thread.summary.size(), state, summaryStart, found);
}
