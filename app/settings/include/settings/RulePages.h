#pragma once
// The pages of the settings window that edit rule lists.

#include <rules/IllegalRulesPage.h>
#include <rules/RulesPage.h>

using IllegalRulesPage = CIllegalRulesPage;
using TrustedRulesPage = CRulesPage<CRule>;
