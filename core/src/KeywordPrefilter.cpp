#include <core/KeywordPrefilter.h>

#include "KeywordPrefilterAutomaton.h"
#include "KeywordPrefilterRegex.h"

#include <core/FloorCondition.h>
#include <core/KVNCoreConfig.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/Rule.h>
#include <core/TimeCondition.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// A fact about an item that makes a rule fail without writing anything.
struct CKeywordPrefilter::Exclusion {
    static constexpr uint32_t ALWAYS = std::numeric_limits<uint32_t>::max();
    uint32_t keyword = ALWAYS;  // a keyword of the automaton, or ALWAYS
    uint8_t region = 0;         // a Region
    bool whenFound = false;     // excluded when found in region (else when absent)
};

// How one rule is decided for one kind of item.
struct CKeywordPrefilter::KindPlan {
    uint32_t firstExclusion = 0;
    uint32_t exclusionCount = 0;
    // The leading conditions confirmed before the plan is relied on (those
    // the exclusions rely on, and at least the first, so that a changed
    // rule is noticed), and their stamps.
    uint32_t confirmedConditions = 0;
    uint32_t firstStamp = 0;
};

namespace {

using Exclusion = CKeywordPrefilter::Exclusion;
using KindPlan = CKeywordPrefilter::KindPlan;

enum Kind : uint8_t { THREAD = 0, POST = 1, LZL = 2, KIND_COUNT = 3 };

// The texts a keyword range reads: where a keyword was found in an item,
// and where a rule looks for it.
enum Region : uint8_t {
    TITLE = 0,    // a thread's title
    PREVIEW = 1,  // a thread's summary
    CONTENT = 2,  // GetContent(): a thread's title, CR LF and summary; a post's or sub-post's content
    AUTHOR = 3,   // authorNameShow
    REGION_COUNT = 4,
    NO_REGION = 4,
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

// What the summary relies on of one condition, compared with the condition
// before each use. The summary holds the parameter and its strings, so an
// address seen again is the same object, and a string whose data did not
// move has not changed: writing to a shared string detaches it.
//
// A condition of an illegal rule is compared by identity alone: reading the
// fields of a thousand parameters scattered over the heap would cost each
// item as much as several searches of its text. So a condition whose fields
// are edited while it stays in its rule is summed up again once it is
// replaced, or once the edit ends with the configuration's PostChange, which
// every change of a plan in use goes through (the settings window applies
// its pages inside OnChange … PostChange). A trusted rule, which decides
// that an item is left alone, is compared field by field as well.
struct ConditionStamp {
    const CConditionParam* param = nullptr;
    const QChar* name = nullptr;
    qsizetype nameSize = 0;
    // A keyword condition's search string: its lower-case form when it
    // ignores case, else its text (the condition reads no other).
    const QChar* searched = nullptr;
    qsizetype searchedSize = 0;
    int range = 0;
    int negate = 0;
    int include = 0;
    bool keyword = false;
    bool isRegex = false;
    bool ignoreCase = false;
    // A pattern's compiled form, which is what a pattern condition runs.
    const QRegularExpression* regex = nullptr;

    static bool Same(const QString& now, const QChar* data, qsizetype size)
    {
        return now.constData() == data && now.size() == size;
    }

    bool Matches(const CConditionParam* now, bool byFields) const
    {
        if (now != param)
            return false;
        if (now == nullptr || !byFields)
            return true;
        if (!Same(now->m_conditionName, name, nameSize))
            return false;
        if (!keyword)
            return true;
        const auto& k = static_cast<const CKeywordParam&>(*now);
        return k.m_range == range && k.m_not == negate && k.m_include == include && k.m_keyword.isRegex == isRegex &&
               k.m_keyword.ignoreCase == ignoreCase && k.m_keyword.regexp.get() == regex &&
               Same(ignoreCase ? k.m_keyword.lowerText : k.m_keyword.text, searched, searchedSize);
    }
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

// A rule's plan for one kind of item in one word, for the common plans: a
// single keyword exclusion (the keyword's number, its region and whether it
// excludes when found), no exclusion, or one that always holds. Other plans
// are read from the plan itself.
namespace ExclusionCode {
constexpr uint32_t TRY = 0xFFFFFFFFu;
constexpr uint32_t ALWAYS = 0xFFFFFFFEu;
constexpr uint32_t GENERAL = 0xFFFFFFFDu;
constexpr uint32_t KEYWORD_BITS = 28;
constexpr uint32_t LARGEST_KEYWORD = (1u << KEYWORD_BITS) - 1;

uint32_t Of(const KindPlan& plan, const Exclusion* exclusions)
{
    if (plan.exclusionCount == 0)
        return TRY;
    if (plan.exclusionCount > 1)
        return GENERAL;
    const Exclusion& only = exclusions[plan.firstExclusion];
    if (only.keyword == Exclusion::ALWAYS)
        return ALWAYS;
    if (only.keyword > LARGEST_KEYWORD)
        return GENERAL;
    return only.keyword | uint32_t(only.region) << KEYWORD_BITS | uint32_t(only.whenFound) << (KEYWORD_BITS + 2);
}
}  // namespace ExclusionCode

// Rules are decided in blocks of one word of decision bits, so that an item
// caught by an early rule costs no decision about the later ones.
constexpr size_t BLOCK = 64;

using Bits = std::vector<uint64_t>;

}  // namespace

struct CKeywordPrefilter::Summary {
    struct List {
        size_t size = 0;
        std::array<std::vector<KindPlan>, KIND_COUNT> plans;
        std::array<std::vector<Exclusion>, KIND_COUNT> exclusions;
        // Per rule and kind, the plan in one word (see ExclusionCode), and
        // which texts the list's exclusions read.
        std::array<std::vector<uint32_t>, KIND_COUNT> codes;
        std::array<bool, KIND_COUNT> readsContent{};
        std::array<bool, KIND_COUNT> readsAuthor{};
        // The current item: the rules passed over, up to the end of the
        // blocks decided.
        Bits passedOver;
    };

    const CKVNCoreConfig* config = nullptr;
    // The configuration's m_changeGeneration the summary was made at.
    uint64_t generation = 0;
    std::array<List, 2> lists;
    std::vector<ConditionStamp> stamps;
    CKeywordAutomaton automaton;
    // Keeps alive what the stamps point at.
    std::vector<std::shared_ptr<const CConditionParam>> heldParams;
    std::vector<QString> heldStrings;
    std::vector<std::shared_ptr<const QRegularExpression>> heldPatterns;

    // The current item: per region, the keywords found in it (one run of
    // foundWords words per region); the classes of the text being searched.
    Bits found;
    size_t foundWords = 0;
    CKeywordAutomaton::Classes classes;
    // A rule no longer matches its summary: make it again before the next item.
    bool stale = false;

    bool Describes(const CKVNCoreConfig& current) const
    {
        return config == &current && generation == current.m_changeGeneration && !stale &&
               lists[TRUSTED_RULES].size == current.m_trustedRules->size() &&
               lists[ILLEGAL_RULES].size == current.m_illegalRules->size();
    }

    void NextItem() { std::fill(found.begin(), found.end(), 0); }

    void MarkFound(uint32_t keyword, Region region)
    {
        found[region * foundWords + keyword / 64] |= uint64_t(1) << (keyword % 64);
    }

    bool Found(uint32_t keyword, uint32_t region) const
    {
        return (found[region * foundWords + keyword / 64] >> (keyword % 64) & 1u) != 0;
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
        CKeywordPrefilter::Summary::List& summary = m_summary.lists[list];
        summary.size = rules.size();
        for (const CRule& rule : rules)
            Summarize(summary, rule);
        summary.passedOver.assign((rules.size() + BLOCK - 1) / BLOCK, 0);
        for (uint8_t kind = 0; kind < KIND_COUNT; ++kind) {
            for (const KindPlan& plan : summary.plans[kind])
                summary.codes[kind].push_back(ExclusionCode::Of(plan, summary.exclusions[kind].data()));
            for (const Exclusion& exclusion : summary.exclusions[kind]) {
                if (exclusion.keyword == Exclusion::ALWAYS)
                    continue;
                (exclusion.region == AUTHOR ? summary.readsAuthor : summary.readsContent)[kind] = true;
            }
        }
    }

    void Finish()
    {
        m_summary.automaton = CKeywordAutomaton(m_keywords);
        m_summary.foundWords = (m_keywords.size() + 63) / 64;
        m_summary.found.assign(REGION_COUNT * m_summary.foundWords, 0);
    }

private:
    void Summarize(CKeywordPrefilter::Summary::List& list, const CRule& rule)
    {
        const uint32_t firstStamp = uint32_t(m_summary.stamps.size());
        uint32_t stamped = 0;
        for (uint8_t kind = 0; kind < KIND_COUNT; ++kind) {
            KindPlan& plan = list.plans[kind].emplace_back(Plan(rule, Kind(kind), list.exclusions[kind]));
            plan.firstStamp = firstStamp;
            plan.confirmedConditions = std::max(plan.confirmedConditions, rule.m_conditions.empty() ? 0u : 1u);
            stamped = std::max(stamped, plan.confirmedConditions);
        }
        for (uint32_t i = 0; i < stamped; ++i)
            m_summary.stamps.push_back(Stamp(rule.m_conditions[i]));
    }

    // Walks the conditions as long as none of them can write pos or length
    // and collects the exclusions met on the way; the walk ends after the
    // first condition that writes when it matches (a plain keyword) or before
    // any other.
    KindPlan Plan(const CRule& rule, Kind kind, std::vector<Exclusion>& exclusions)
    {
        KindPlan plan;
        plan.firstExclusion = uint32_t(exclusions.size());
        const auto exclude = [&](uint32_t condition, Exclusion exclusion) {
            exclusions.push_back(exclusion);
            ++plan.exclusionCount;
            plan.confirmedConditions = condition + 1;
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
            if (!keyword.m_keyword.IsValid()) {
                // A pattern that did not compile switches the rule off: the
                // condition fails without writing, whatever its mode.
                exclude(i, Exclusion{});
                break;
            }
            if (keyword.m_keyword.isRegex) {
                // Searching, a pattern writes where it matched; negated or
                // whole, it may report a failed match to the user, so it is
                // always tried. A pattern whose required text is absent
                // fails without a search.
                const QRegularExpression* pattern = keyword.m_keyword.regexp.get();
                if (pattern != nullptr && keyword.m_include && !keyword.m_not) {
                    const std::optional<QString> literal = RequiredLiteral(
                        pattern->pattern(),
                        pattern->patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
                    if (literal)
                        exclude(i, Exclusion{Keyword(*literal), uint8_t(region), false});
                }
                break;
            }
            if (keyword.m_not) {
                // Negated, the condition never writes. Case-insensitive, the
                // automaton finds its keyword exactly where the condition
                // would, so finding it there excludes the rule.
                if (keyword.m_include && keyword.m_keyword.ignoreCase && !keyword.m_keyword.lowerText.isEmpty())
                    exclude(i, Exclusion{Keyword(keyword.m_keyword.lowerText), uint8_t(region), true});
                continue;
            }
            if (keyword.m_include) {
                const std::optional<QString> searched = SearchedForm(keyword.m_keyword);
                if (searched)
                    exclude(i, Exclusion{Keyword(*searched), uint8_t(region), false});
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
        if (text.isEmpty() || text.front().isLowSurrogate() || text.back().isHighSurrogate())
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

    ConditionStamp Stamp(const std::shared_ptr<CConditionParam>& param)
    {
        ConditionStamp stamp;
        stamp.param = param.get();
        if (!param)
            return stamp;
        m_summary.heldParams.push_back(param);
        const auto hold = [this](const QString& text) { return m_summary.heldStrings.emplace_back(text).constData(); };
        stamp.name = hold(param->m_conditionName);
        stamp.nameSize = param->m_conditionName.size();
        if (Classify(*param) == ConditionClass::KEYWORD) {
            const auto& keyword = static_cast<const CKeywordParam&>(*param);
            stamp.keyword = true;
            stamp.range = keyword.m_range;
            stamp.negate = keyword.m_not;
            stamp.include = keyword.m_include;
            stamp.isRegex = keyword.m_keyword.isRegex;
            stamp.ignoreCase = keyword.m_keyword.ignoreCase;
            const QString& searched = stamp.ignoreCase ? keyword.m_keyword.lowerText : keyword.m_keyword.text;
            stamp.searched = hold(searched);
            stamp.searchedSize = searched.size();
            stamp.regex = keyword.m_keyword.regexp.get();
            if (keyword.m_keyword.regexp)
                m_summary.heldPatterns.push_back(keyword.m_keyword.regexp);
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
        summary->generation = config.m_changeGeneration;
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
            summary->generation = config.m_changeGeneration;
            for (const RuleList list : {TRUSTED_RULES, ILLEGAL_RULES}) {
                Summary::List& rules = summary->lists[list];
                rules.size = list == TRUSTED_RULES ? config.m_trustedRules->size() : config.m_illegalRules->size();
                for (auto& plans : rules.plans)
                    plans.resize(rules.size);
                for (auto& codes : rules.codes)
                    codes.assign(rules.size, ExclusionCode::TRY);
                rules.passedOver.assign((rules.size + BLOCK - 1) / BLOCK, 0);
            }
        }
        m_summary = std::move(summary);
    }
    m_summary->NextItem();
    return Pass(std::move(lock), *m_summary, config, item);
}

CKeywordPrefilter::Pass::Pass(std::unique_lock<std::mutex> lock, Summary& summary, const CKVNCoreConfig& config,
                              const TBObject& item)
    : m_lock(std::move(lock)), m_summary(&summary), m_config(&config), m_item(&item)
{
}

CKeywordPrefilter::Pass::Pass(Pass&&) noexcept = default;
CKeywordPrefilter::Pass::~Pass() = default;

size_t CKeywordPrefilter::Pass::NextToTry(RuleList list, size_t from)
{
    return list == TRUSTED_RULES ? NextToTry(list, *m_config->m_trustedRules, from)
                                 : NextToTry(list, *m_config->m_illegalRules, from);
}

template <class Rule>
size_t CKeywordPrefilter::Pass::NextToTry(RuleList list, const std::vector<Rule>& rules, size_t from)
{
    const Summary::List& summary = m_summary->lists[list];
    const size_t count = std::min(rules.size(), summary.size);
    for (size_t block = from / BLOCK; block * BLOCK < count; ++block) {
        if (block * BLOCK >= m_decided[list])
            Decide(list, rules, block);
        uint64_t tried = ~summary.passedOver[block];
        if (block == from / BLOCK)
            tried &= ~uint64_t(0) << (from % BLOCK);
        if (tried != 0)
            return std::min(count, block * BLOCK + size_t(__builtin_ctzll(tried)));
    }
    return std::max(from, count);
}

template <class Rule>
void CKeywordPrefilter::Pass::Decide(RuleList list, const std::vector<Rule>& rules, size_t block)
{
    Summary& summary = *m_summary;
    Summary::List& lists = summary.lists[list];
    const Kind kind = KindOf(*m_item);
    const std::vector<KindPlan>& plans = lists.plans[kind];
    const Exclusion* const exclusions = lists.exclusions[kind].data();
    const uint32_t* const codes = lists.codes[kind].data();
    const size_t count = std::min(rules.size(), lists.size);
    const size_t first = block * BLOCK;
    const size_t last = std::min(first + BLOCK, count);
    m_decided[list] = first + BLOCK;
    if (lists.readsContent[kind] && !m_contentScanned)
        Scan(false);
    if (lists.readsAuthor[kind] && !m_authorScanned)
        Scan(true);

    uint64_t passedOver = 0;
    for (size_t i = first; i < last; ++i) {
        // Every rule is confirmed, excluded or not, so that a changed rule
        // is noticed even where its old plan had it tried.
        const KindPlan& plan = plans[i];
        const auto& conditions = rules[i].m_conditions;
        bool same = conditions.size() >= plan.confirmedConditions;
        const ConditionStamp* stamp = summary.stamps.data() + plan.firstStamp;
        for (uint32_t c = 0; same && c < plan.confirmedConditions; ++c)
            same = stamp[c].Matches(conditions[c].get(), list == TRUSTED_RULES);
        if (!same) {
            summary.stale = true;
            continue;
        }
        const uint32_t code = codes[i];
        bool excluded;
        if (code < ExclusionCode::GENERAL) {
            constexpr uint32_t BITS = ExclusionCode::KEYWORD_BITS;
            excluded = summary.Found(code & ExclusionCode::LARGEST_KEYWORD, (code >> BITS) & 3u) ==
                       ((code >> (BITS + 2) & 1u) != 0);
        } else {
            excluded = code == ExclusionCode::ALWAYS || (code == ExclusionCode::GENERAL && Excludes(plan, exclusions));
        }
        if (excluded)
            passedOver |= uint64_t(1) << (i - first);
    }
    lists.passedOver[block] = passedOver;
}

bool CKeywordPrefilter::Pass::Excludes(const KindPlan& plan, const Exclusion* exclusions) const
{
    for (uint32_t e = 0; e < plan.exclusionCount; ++e) {
        const Exclusion& exclusion = exclusions[plan.firstExclusion + e];
        if (exclusion.keyword == Exclusion::ALWAYS ||
            m_summary->Found(exclusion.keyword, exclusion.region) == exclusion.whenFound)
            return true;
    }
    return false;
}

void CKeywordPrefilter::Pass::Scan(bool author)
{
    Summary& summary = *m_summary;
    const CKeywordAutomaton& automaton = summary.automaton;
    CKeywordAutomaton::Classes& classes = summary.classes;
    classes.clear();
    const auto classify = [&](const QString& text) {
        automaton.Classify(reinterpret_cast<const char16_t*>(text.constData()), text.size(), classes);
    };
    if (author) {
        m_authorScanned = true;
        classify(m_item->authorNameShow);
        automaton.Find(classes, [&summary](uint32_t keyword, qsizetype) { summary.MarkFound(keyword, AUTHOR); });
        return;
    }
    m_contentScanned = true;
    if (m_item->objectType != TBObject::THREAD_OBJECT) {
        classify(m_item->objectType == TBObject::POST_OBJECT ? static_cast<const PostInfo&>(*m_item).content
                                                             : static_cast<const LzlInfo&>(*m_item).content);
        automaton.Find(classes, [&summary](uint32_t keyword, qsizetype) { summary.MarkFound(keyword, CONTENT); });
        return;
    }
    // A thread's content is its title, CR LF and its summary, read as one
    // text without putting it together; where an occurrence lies tells the
    // title and preview ranges apart.
    const auto& thread = static_cast<const ThreadInfo&>(*m_item);
    const qsizetype titleSize = thread.title.size();
    const qsizetype summaryStart = titleSize + 2;
    static constexpr char16_t LINE_BREAK[] = u"\r\n";
    classify(thread.title);
    automaton.Classify(LINE_BREAK, 2, classes);
    classify(thread.summary);
    automaton.Find(classes, [&](uint32_t keyword, qsizetype end) {
        summary.MarkFound(keyword, CONTENT);
        if (end <= titleSize)
            summary.MarkFound(keyword, TITLE);
        if (end - automaton.KeywordLength(keyword) >= summaryStart)
            summary.MarkFound(keyword, PREVIEW);
    });
}
