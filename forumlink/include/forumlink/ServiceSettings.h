#pragma once
// Where the forum service lives. Every request reads its host roles from the
// one CServiceSettings instance, so a deployment (or a test) can point each
// role at another server, the forum simulator included.

#include <forumlink/Singleton.h>
#include <helper/ConfigBase.h>

#include <QString>

class CServiceSettings : public CConfigBase, public Singleton<CServiceSettings> {
    friend class Singleton<CServiceSettings>;

public:
    // Base URLs: scheme, host, optional port, no trailing slash.
    COption<QString> m_webHost;
    COption<QString> m_clientHost;
    COption<QString> m_passportHost;
    COption<QString> m_portraitHost;
    COption<QString> m_staticHost;
    COption<QString> m_assetHost;
    COption<QString> m_parentDomain;
    // Secret the client-API signature is made with.
    COption<QString> m_clientSignKey;
    COption<QString> m_userNameForumKeyword;
    COption<QString> m_flashPlayerUrl;
    COption<QString> m_updateInfoUrl;
    COption<QString> m_updatePackageUrl;
    COption<QString> m_makerProfileUrl;

    // "service.xml" in baseFolder when present, else the file named by the
    // environment variable KORVANE_SERVICE, else the built-in defaults.
    // Returns false when the file chosen could not be read (defaults then).
    bool LoadDeployment(const QString& baseFolder = QStringLiteral("."));

    // The web host with its scheme switched to plain http (moderator list page).
    QString PlainWebHost() const;

private:
    CServiceSettings();
    ~CServiceSettings() override = default;
};

// Shorthand for the instance every request uses.
inline const CServiceSettings& Service() { return CServiceSettings::GetInstance(); }
