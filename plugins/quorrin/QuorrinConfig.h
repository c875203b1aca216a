#pragma once
// The repeat-ban list of one account ("options2.xml" of its folder) and the
// day of its last completed run ("QuorrinDate.xml").

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <QDate>
#include <QString>

#include <vector>

class CQuorrinConfig : public CConfigBase {
public:
    CQuorrinConfig();
    // Runs work on copies; the options list must be this object's own.
    CQuorrinConfig(const CQuorrinConfig& other);
    CQuorrinConfig& operator=(const CQuorrinConfig& other);

    // Name and PID are parallel lists: a file edited by hand, or written by
    // an older version, may hold fewer or more post ids than names, and a
    // run reads PID at every index of Name.
    bool Load(const tinyxml2::XMLDocument& document) override;
    using CConfigBase::Load;

    COption<int> m_enable;
    COption<int> m_log;
    // Seconds to wait after a successful ban, 0 … 60.
    COption<float> m_banInterval;
    COption<std::vector<QString>> m_name;
    // A post id of the user at the same index of m_name; empty while none is known.
    COption<std::vector<QString>> m_pid;
    // Add every user the program bans to m_name.
    COption<int> m_autoQuorrin;
};

class CQuorrinDate : public CConfigBase {
public:
    CQuorrinDate();

    bool Is(const QDate& day) const;
    void Set(const QDate& day);

    COption<int> m_year;
    COption<int> m_month;
    COption<int> m_day;
};

// The files, in the account folder given with its trailing "/".
QString QuorrinConfigPath(const QString& userDir);
QString QuorrinDatePath(const QString& userDir);
