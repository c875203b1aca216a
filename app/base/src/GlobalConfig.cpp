/*
 * Builds the program-wide settings object, listing its three options in m_options and resetting
 * each of them to its default.
 */
#include <base/GlobalConfig.h>

#include <base/Accounts.h>
#include <base/Paths.h>

CGlobalConfig::CGlobalConfig()
    : CConfigBase("Global"),
      m_firstRun("FirstRun", 1),
      m_userName("UserName", NULL_USER_NAME, IsAccount),
      m_autoUpdate("AutoUpdate", 1)
{
    m_options = {&m_firstRun, &m_userName, &m_autoUpdate};
    for (COptionBase* option : m_options)
        option->UseDefault();
}
