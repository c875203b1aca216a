/*
 * Supplies the inputs for tests of rules and listeners. Thread, Post and Lzl fill in items with
 * predictable ids and authors, the condition builders return shared pointers, and MakeRule gathers
 * those into a rule that a test adds to its plan. The listeners look for that plan in a global
 * pointer, which CurrentConfig redirects for the life of a scope. ConfirmText rebuilds the text
 * against which reported keyword positions are checked.
 */
#pragma once
// Builders of forum items and conditions, and guards that restore the
// process-wide state a test changes (notifier, current configuration).

#include "../support/MessageRecorder.h"
#include "../support/QtPrinters.h"

#include <core/CoreGlobals.h>
#include <core/FloorCondition.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/Rule.h>
#include <core/TimeCondition.h>

#include <forumlink/TBObject.h>
#include <helper/PlatformHooks.h>
#include <helper/RegexText.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>

// Readable failure output for keywords.
inline void PrintTo(const RegexText& keyword, std::ostream* out)
{
    *out << (keyword.isRegex ? "regex " : "text ") << (keyword.ignoreCase ? "ignoring case " : "") << '"'
         << keyword.text.toStdString() << '"';
}

namespace core_test {

inline ThreadInfo Thread(const QString& tid, const QString& title, const QString& summary = QString(),
                         const QString& authorShow = QStringLiteral("作者甲"), int64_t createTime = 0)
{
    ThreadInfo thread;
    thread.tid = tid;
    thread.title = title;
    thread.summary = summary;
    // The two names differ on purpose: 作者甲 is shown while the account name is user_作者甲, so a
    // mix-up becomes visible.
    thread.authorName = QStringLiteral("user_") + authorShow;
    thread.authorNameShow = authorShow;
    thread.createTime = createTime;
    return thread;
}

inline PostInfo Post(const QString& floor, const QString& content, const QString& levelId = QStringLiteral("3"),
                     const QString& authorShow = QStringLiteral("作者乙"), int64_t createTime = 0)
{
    PostInfo post;
    post.tid = QStringLiteral("100");
    // Joined as text, not added: floor "4" gives pid "20004". Posts built with the same floor
    // therefore share a pid.
    post.pid = QStringLiteral("2000") + floor;
    post.floor = floor;
    post.content = content;
    post.levelId = levelId;
    post.authorName = QStringLiteral("user_") + authorShow;
    post.authorNameShow = authorShow;
    post.createTime = createTime;
    return post;
}

inline LzlInfo Lzl(const QString& floor, const QString& content, const QString& authorShow = QStringLiteral("作者丙"),
                   int64_t createTime = 0)
{
    LzlInfo lzl;
    lzl.tid = QStringLiteral("100");
    // Uses another prefix than Post, so floor "4" gives "30004" here and the two kinds of id stay
    // apart.
    lzl.commentId = QStringLiteral("3000") + floor;
    lzl.floor = floor;
    lzl.content = content;
    lzl.authorName = QStringLiteral("user_") + authorShow;
    lzl.authorNameShow = authorShow;
    lzl.createTime = createTime;
    return lzl;
}

// The text the confirm dialog shows for an item; keyword positions point into it.
inline QString ConfirmText(const TBObject& item)
{
    // The content comes first, so an offset into GetContent() is also valid in this longer text.
    return item.GetContent() + QStringLiteral("\r\n\r\n作者：") + item.authorNameShow;
}

// Two bools follow each other, the regex flag before the case flag; swapping them still compiles.
inline std::shared_ptr<CKeywordParam> Keyword(int range, const QString& text, bool isRegex = false,
                                              bool ignoreCase = false, int include = 1, int negate = 0)
{
    auto keyword = std::make_shared<CKeywordParam>();
    keyword->m_range = range;
    keyword->m_keyword.Set(text, isRegex, ignoreCase);
    keyword->m_include = include;
    keyword->m_not = negate;
    return keyword;
}

// op is a plain int, so the compiler does not notice a constant taken from another condition
// class, such as CFloorParam.
inline std::shared_ptr<CLevelParam> Level(int op, int level)
{
    auto param = std::make_shared<CLevelParam>();
    param->m_operator = op;
    param->m_level = level;
    return param;
}

inline std::shared_ptr<CTimeParam> Time(int op, int64_t time)
{
    auto param = std::make_shared<CTimeParam>();
    param->m_operator = op;
    param->m_time = time;
    return param;
}

// Takes a number although Post takes its floor as text: Floor(CFloorParam::EQUAL, 1) matches
// Post("1", ...).
inline std::shared_ptr<CFloorParam> Floor(int op, int floor)
{
    auto param = std::make_shared<CFloorParam>();
    param->m_operator = op;
    param->m_floor = floor;
    return param;
}

// Without a template argument this builds a CRule, as trusted rules need; illegal rules ask for
// MakeRule<CIllegalRule>. The conditions keep their given order.
template <class Rule = CRule>
Rule MakeRule(const QString& name, std::vector<std::shared_ptr<CConditionParam>> conditions)
{
    Rule rule;
    rule.m_name = name;
    rule.m_conditions = std::move(conditions);
    return rule;
}

using korvane_test::MessageRecorder;

// Makes a configuration the current one for the lifetime of the guard.
class CurrentConfig {
public:
    // The old pointer is saved before the body overwrites it. Only the address is kept, so config
    // must outlive the guard, and nested guards must end in reverse order.
    explicit CurrentConfig(CKVNCoreConfig& config) : m_previous(g_pKvnCoreConfig) { g_pKvnCoreConfig = &config; }
    ~CurrentConfig() { g_pKvnCoreConfig = m_previous; }
    // A copy would restore the old pointer a second time, perhaps while another plan is current.
    CurrentConfig(const CurrentConfig&) = delete;
    CurrentConfig& operator=(const CurrentConfig&) = delete;

private:
    // Null for the outermost guard when no plan was set, and then null is what it puts back.
    CKVNCoreConfig* m_previous;
};

}  // namespace core_test
