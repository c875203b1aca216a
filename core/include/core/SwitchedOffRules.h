#pragma once
// A rule holding a keyword whose pattern did not compile is switched off:
// it matches nothing, negated or not, until the pattern is corrected. The
// rule keeps the text the user wrote; these name such rules, for the places
// that load a plan or start a scan to say so once.

#include <core/Rule.h>

#include <helper/RegexText.h>

#include <QString>

#include <vector>

// The first keyword of rule whose pattern did not compile, or null.
const RegexText* BrokenPattern(const CRule& rule);

struct SwitchedOffRule {
    size_t number = 0;   // 1-based place in its list
    QString name;
    QString pattern;
    QString error;       // the library's description
};

template <class Rule>
std::vector<SwitchedOffRule> SwitchedOffRules(const std::vector<Rule>& rules)
{
    std::vector<SwitchedOffRule> off;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (const RegexText* pattern = BrokenPattern(rules[i]))
            off.push_back({i + 1, rules[i].m_name, pattern->text, pattern->ErrorString()});
    }
    return off;
}
