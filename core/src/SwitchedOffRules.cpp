#include <core/SwitchedOffRules.h>

#include "ParamCast.h"

#include <core/KeywordCondition.h>

const RegexText* BrokenPattern(const CRule& rule)
{
    for (const auto& condition : rule.m_conditions) {
        // As judging reaches it: through the keyword type, by the name.
        if (!condition || &condition->GetCondition() != &CKeywordCondition::GetInstance())
            continue;
        const auto* keyword = ParamAs<CKeywordParam>(*condition);
        if (keyword != nullptr && !keyword->m_keyword.IsValid())
            return &keyword->m_keyword;
    }
    return nullptr;
}
