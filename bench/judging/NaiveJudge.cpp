/*
 * Judges items by testing every rule's conditions in turn, with no index or sharing between rules.
 * The constructor runs each rule of the plan through Compile, which turns its conditions into one
 * flat struct with a ready regex or a number to compare. Widen prepares an item once, and Judge
 * then passes it with each compiled rule to Matches, trusted rules first. Judging only reads the
 * compiled rules, and its results leave through the return value and the two reference parameters.
 */
#include "NaiveJudge.h"

#include <core/FloorCondition.h>
#include <core/KVNCoreConfig.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/TimeCondition.h>

namespace judging {

namespace {

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

// Empty or non-numeric text makes toInt report failure, so none comes back instead of the 0 toInt
// returns; "12" gives 12.
int NumberOr(const QString& text, int none)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : none;
}

std::wstring EscapePlain(const std::wstring& text)
{
    std::wstring escaped;
    for (const wchar_t ch : text) {
        // Without the backslash a plain keyword would act as a pattern: "1+1" would find "11" and
        // miss the literal text.
        if (std::wstring_view(L"\\^$.|?*+()[]{}/").find(ch) != std::wstring_view::npos)
            escaped += L'\\';
        escaped += ch;
    }
    return escaped;
}

}  // namespace

// The casts are unchecked, so objectType must agree with the item's real type; whatever is neither
// thread nor post is read as a sub-post. Fields a kind lacks keep their defaults, which Matches
// takes as absent.
WideItem Widen(const TBObject& item)
{
    WideItem wide;
    wide.kind = item.objectType;
    wide.content = Wide(item.GetContent());
    wide.author = Wide(item.authorNameShow);
    wide.createTime = item.createTime;
    if (item.objectType == TBObject::THREAD_OBJECT) {
        const auto& thread = static_cast<const ThreadInfo&>(item);
        wide.title = Wide(thread.title);
        wide.summary = Wide(thread.summary);
    } else if (item.objectType == TBObject::POST_OBJECT) {
        const auto& post = static_cast<const PostInfo&>(item);
        wide.level = NumberOr(post.levelId, -1);
        wide.floor = NumberOr(post.floor, -1);
    } else {
        wide.floor = NumberOr(static_cast<const LzlInfo&>(item).floor, -1);
    }
    return wide;
}

// Order is kept, so an index from Judge is also the index in the plan's illegal rules. A malformed
// pattern makes std::wregex throw std::regex_error out of here.
CNaiveJudge::CNaiveJudge(const CKVNCoreConfig& plan)
{
    for (const CRule& rule : *plan.m_trustedRules)
        m_trusted.push_back(Compile(rule));
    for (const CRule& rule : *plan.m_illegalRules)
        m_illegal.push_back(Compile(rule));
}

CNaiveJudge::Rule CNaiveJudge::Compile(const CRule& rule)
{
    Rule compiled;
    for (const auto& param : rule.m_conditions) {
        Condition condition;
        if (const auto* keyword = dynamic_cast<const CKeywordParam*>(param.get())) {
            condition.kind = Condition::KEYWORD;
            condition.range = keyword->m_range;
            condition.negate = keyword->m_not != 0;
            condition.include = keyword->m_include != 0;
            const std::wstring text = Wide(keyword->m_keyword.text);
            auto flags = std::regex_constants::ECMAScript;
            if (keyword->m_keyword.ignoreCase)
                flags |= std::regex_constants::icase;
            condition.regex = std::wregex(keyword->m_keyword.isRegex ? text : EscapePlain(text), flags);
        } else if (const auto* level = dynamic_cast<const CLevelParam*>(param.get())) {
            condition.kind = Condition::LEVEL;
            condition.op = level->m_operator;
            condition.value = level->m_level;
        } else if (const auto* floor = dynamic_cast<const CFloorParam*>(param.get())) {
            condition.kind = Condition::FLOOR;
            condition.op = floor->m_operator;
            condition.value = floor->m_floor;
        } else if (const auto* time = dynamic_cast<const CTimeParam*>(param.get())) {
            condition.kind = Condition::TIME;
            condition.op = time->m_operator;
            condition.value = time->m_time;
        }
        // A parameter of none of the four types is still added, as NEVER, so its rule can't match
        // on the strength of its other conditions.
        compiled.push_back(std::move(condition));
    }
    return compiled;
}

// All conditions must hold, and an empty rule matches nothing. pos and length are written as
// keywords match, so the last non-negated keyword wins, and they may change even when a later
// condition fails.
bool CNaiveJudge::Matches(const Rule& rule, const WideItem& item, int& pos, int& length)
{
    if (rule.empty())
        return false;
    for (const Condition& c : rule) {
        bool matched = false;
        switch (c.kind) {
        case Condition::KEYWORD: {
            const std::wstring* text = nullptr;
            int offset = 0;
            const bool thread = item.kind == TBObject::THREAD_OBJECT;
            switch (c.range) {
            case CKeywordParam::TITLE:
                text = thread ? &item.title : nullptr;
                break;
            case CKeywordParam::PREVIEW:
                text = thread ? &item.summary : nullptr;
                // Counts as if the title and two more characters came first: with a title of 5, a
                // match at 3 in the summary gives 5 + 2 + 3 = 10.
                offset = int(item.title.size()) + 2;
                break;
            case CKeywordParam::POST_CONTENT:
                text = item.kind == TBObject::POST_OBJECT ? &item.content : nullptr;
                break;
            case CKeywordParam::LZL_CONTENT:
                text = item.kind == TBObject::LZL_OBJECT ? &item.content : nullptr;
                break;
            case CKeywordParam::AUTHOR:
                text = &item.author;
                offset = int(item.content.size()) + 7;
                break;
            default:
                text = &item.content;
                break;
            }
            // This comes before the negation, so even a negated keyword fails on an item without
            // the text it asks for.
            if (text == nullptr)
                return false;
            std::wsmatch match;
            matched = c.include ? std::regex_search(*text, match, c.regex) : std::regex_match(*text, match, c.regex);
            if (c.negate) {
                matched = !matched;
            } else if (matched) {
                pos = offset + int(match.position(0));
                length = int(match.length(0));
            }
            break;
        }
        case Condition::LEVEL:
            // Without the first test an absent level of -1 would satisfy every "at most"
            // condition.
            matched = item.level >= 0 && (c.op == 0 ? item.level <= c.value : item.level >= c.value);
            break;
        case Condition::FLOOR:
            matched = item.floor >= 0 && (c.op == 0   ? item.floor <= c.value
                                          : c.op == 1 ? item.floor == c.value
                                                      : item.floor >= c.value);
            break;
        case Condition::TIME:
            matched = item.createTime != 0 && (c.op == 0 ? item.createTime <= c.value : item.createTime >= c.value);
            break;
        case Condition::NEVER:
            break;
        }
        if (!matched)
            return false;
    }
    return true;
}

// Returns -1 both for a trusted item and for one no rule matches. pos and length can be
// overwritten on the way to -1, so they belong to a match only when an index is returned.
int CNaiveJudge::Judge(const WideItem& item, int& pos, int& length) const
{
    for (const Rule& rule : m_trusted) {
        if (Matches(rule, item, pos, length))
            return -1;
    }
    for (size_t i = 0; i < m_illegal.size(); ++i) {
        if (Matches(m_illegal[i], item, pos, length))
            return int(i);
    }
    return -1;
}

}  // namespace judging
