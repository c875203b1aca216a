#pragma once
// The settings of one account: "options.xml" of its folder, root "User".

#include <helper/ConfigBase.h>

#include <QString>

class CUserConfig : public CConfigBase {
public:
    CUserConfig();

    // The plan this account uses ("Option/" + name + ".xml"); a name that is
    // not a safe file title reads as "默认".
    COption<QString> m_plan;
    // The forum this account last set successfully.
    COption<QString> m_forumName;
};
