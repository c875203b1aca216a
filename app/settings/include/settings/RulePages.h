#pragma once
// The pages of the settings window that edit rule lists.

#include <settings/RuleNamesPage.h>

#include <core/Rule.h>

using IllegalRulesPage = CRuleNamesPage<CIllegalRule>;
using TrustedRulesPage = CRuleNamesPage<CRule>;
