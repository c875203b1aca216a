#include "QuorrinConfig.h"

namespace {

bool IsBanInterval(const float& seconds)
{
    return seconds >= 0.0f && seconds <= 60.0f;
}

}  // namespace

CQuorrinConfig::CQuorrinConfig()
    : CConfigBase("Quorrin"),
      m_enable("Enable", 1),
      m_log("Log", 0),
      m_banInterval("BanInterval", 2.0f, IsBanInterval),
      m_name("Name", {}),
      m_pid("PID", {}),
      m_autoQuorrin("AutoQuorrin", 0)
{
    m_options = {&m_enable, &m_log, &m_banInterval, &m_name, &m_pid, &m_autoQuorrin};
    for (COptionBase* option : m_options)
        option->UseDefault();
}

CQuorrinConfig::CQuorrinConfig(const CQuorrinConfig& other) : CQuorrinConfig()
{
    *this = other;
}

CQuorrinConfig& CQuorrinConfig::operator=(const CQuorrinConfig& other)
{
    m_enable = other.m_enable;
    m_log = other.m_log;
    m_banInterval = other.m_banInterval;
    m_name = other.m_name;
    m_pid = other.m_pid;
    m_autoQuorrin = other.m_autoQuorrin;
    return *this;
}

bool CQuorrinConfig::Load(const tinyxml2::XMLDocument& document)
{
    const bool found = CConfigBase::Load(document);
    m_pid->resize(m_name->size());
    return found;
}

CQuorrinDate::CQuorrinDate() : CConfigBase("QuorrinDate"), m_year("Year", 0), m_month("Month", 0), m_day("Day", 0)
{
    m_options = {&m_year, &m_month, &m_day};
    for (COptionBase* option : m_options)
        option->UseDefault();
}

bool CQuorrinDate::Is(const QDate& day) const
{
    return *m_year == day.year() && *m_month == day.month() && *m_day == day.day();
}

void CQuorrinDate::Set(const QDate& day)
{
    m_year = day.year();
    m_month = day.month();
    m_day = day.day();
}

QString QuorrinConfigPath(const QString& userDir)
{
    return userDir + QStringLiteral("options2.xml");
}

QString QuorrinDatePath(const QString& userDir)
{
    return userDir + QStringLiteral("QuorrinDate.xml");
}
