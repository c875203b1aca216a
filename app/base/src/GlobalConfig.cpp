#include <base/GlobalConfig.h>

#include <base/Accounts.h>
#include <base/Paths.h>

namespace {

// Ten years of history, and a file far larger than any disk it would be kept on.
bool IsHistoryDays(const int& days)
{
    return days >= 0 && days <= 3650;
}

bool IsHistoryMegabytes(const int& megabytes)
{
    return megabytes >= 0 && megabytes <= 1000000;
}

}  // namespace

CGlobalConfig::CGlobalConfig()
    : CConfigBase("Global"),
      m_firstRun("FirstRun", 1),
      m_userName("UserName", NULL_USER_NAME, IsAccount),
      m_autoUpdate("AutoUpdate", 1),
      m_historyDays("HistoryDays", 30, IsHistoryDays),
      m_historyMegabytes("HistoryMegabytes", 500, IsHistoryMegabytes)
{
    m_options = {&m_firstRun, &m_userName, &m_autoUpdate, &m_historyDays, &m_historyMegabytes};
    for (COptionBase* option : m_options)
        option->UseDefault();
}
