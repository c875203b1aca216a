/*
 * Sets up the per-user options; the plan name is checked with IsSafeFileTitle because it becomes a
 * file name.
 */
#include <base/UserConfig.h>

#include <base/Paths.h>

CUserConfig::CUserConfig()
    : CConfigBase("User"),
      m_plan("Plan", DEFAULT_PLAN_NAME, IsSafeFileTitle),
      m_forumName("ForumName", QString())
{
    m_options = {&m_plan, &m_forumName};
    for (COptionBase* option : m_options)
        option->UseDefault();
}
