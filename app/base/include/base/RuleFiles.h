#pragma once
// The files rules are exported to and imported from (UTF-8, the format of
// every settings file):
//   rule file:       root "Rule", its option element "Rule" holding one rule
//   rule-list file:  root "RuleList", its option element "RuleList" holding
//                    one item per rule
// Rule is CRule or CIllegalRule; an illegal rule adds its ForceToConfirm and
// TrigCount, which a list read as CIllegalRule takes as 0 where missing.

#include <core/Rule.h>
#include <core/RuleOptions.h>

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <vector>

template <class Rule>
class CRuleFile : public CConfigBase {
public:
    CRuleFile() : CConfigBase("Rule"), m_rule("Rule", Rule())
    {
        m_options = {&m_rule};
        m_rule.UseDefault();
    }

    COption<Rule> m_rule;
};

template <class Rule>
class CRuleListFile : public CConfigBase {
public:
    CRuleListFile() : CConfigBase("RuleList"), m_rules("RuleList", {})
    {
        m_options = {&m_rules};
        m_rules.UseDefault();
    }

    COption<std::vector<Rule>> m_rules;
};
