#pragma once
// The judge as a direct port of the rule listeners would be: every keyword,
// plain ones too, compiled once as a std::wregex and searched over the
// item's text as a std::wstring, rule by rule. The baseline of the judging
// figures; items are converted to wide text once, before the clock runs.

#include <forumlink/TBObject.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

class CKVNCoreConfig;
class CRule;

namespace judging {

struct WideItem {
    TBObject::TBObjectType kind = TBObject::POST_OBJECT;
    std::wstring title;
    std::wstring summary;
    std::wstring content;  // GetContent()
    std::wstring author;
    int level = -1;        // -1: none
    int floor = -1;
    int64_t createTime = 0;
};

WideItem Widen(const TBObject& item);

class CNaiveJudge {
public:
    explicit CNaiveJudge(const CKVNCoreConfig& plan);

    // The index of the first illegal rule matching the item; -1 when it is
    // legal. pos and length as the conditions write them.
    int Judge(const WideItem& item, int& pos, int& length) const;

private:
    struct Condition {
        enum Kind { KEYWORD, LEVEL, FLOOR, TIME, NEVER } kind = NEVER;
        int range = 0;
        bool negate = false;
        bool include = true;
        std::wregex regex;
        int op = 0;
        int64_t value = 0;
    };
    using Rule = std::vector<Condition>;

    static Rule Compile(const CRule& rule);
    static bool Matches(const Rule& rule, const WideItem& item, int& pos, int& length);

    std::vector<Rule> m_trusted;
    std::vector<Rule> m_illegal;
};

}  // namespace judging
