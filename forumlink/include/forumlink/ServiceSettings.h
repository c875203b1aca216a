#pragma once
// Where the forum service lives. Every request reads its host roles from the
// one CServiceSettings instance, so a deployment (or a test) can point each
// role at another server, the forum simulator included.
//
// The settings are loaded once at start-up, before any request thread runs,
// and only read afterwards; that is why they carry no lock.

#include <forumlink/Singleton.h>
#include <helper/ConfigBase.h>

#include <QString>
#include <QStringList>

class CServiceSettings : public CConfigBase, public Singleton<CServiceSettings> {
    friend class Singleton<CServiceSettings>;

public:
    // Host roles. Each is a base URL: http or https, host, optional port, no
    // path. A value with one trailing slash is accepted and stored without
    // it; any other value falls back to the public service's default.
    COption<QString> m_webHost;       // forum and post pages, moderation forms
    COption<QString> m_clientHost;    // mobile-client interface
    COption<QString> m_passportHost;  // login pages
    COption<QString> m_portraitHost;  // avatar pictures
    COption<QString> m_staticHost;    // smiley pictures
    COption<QString> m_assetHost;     // static page pictures
    // Domain the login cookies are cleared for.
    COption<QString> m_parentDomain;
    // Secret the client-API signature is made with.
    COption<QString> m_clientSignKey;
    // A forum keyword in GBK percent-encoding; its page names the logged-in user.
    COption<QString> m_userNameForumKeyword;

    // Addresses of the project itself (absolute http or https URLs):
    //   FlashPlayerUrl    https://korvane.org/flash-player
    //                     (only ends up in the markup of generated flash posts)
    //   UpdateInfoUrl     https://korvane.org/update/UpdateInfo.xml
    //   UpdatePackageUrl  https://korvane.org/download/Korvane.zip
    //   MakerProfileUrl   https://korvane.org/maker
    // The two update addresses decide which files replace the program, so
    // they must be https; plain http is accepted only on the loopback host,
    // where tests run their own server.
    COption<QString> m_flashPlayerUrl;
    COption<QString> m_updateInfoUrl;
    COption<QString> m_updatePackageUrl;
    COption<QString> m_makerProfileUrl;

    // "service.xml" in baseFolder when present, else the file named by the
    // environment variable KORVANE_SERVICE, else the built-in defaults.
    // False when the file chosen could not be read (defaults then), or when
    // it gives a host role or an address a value that is not one (that
    // option holds its default then). A program that talks to the service
    // must not go on after false: the defaults are the public service, and
    // the account's cookie would go there instead of where the file points.
    // problem receives what went wrong, naming the file and the option; when
    // it is null, the text goes to the Qt warning output instead.
    bool LoadDeployment(const QString& baseFolder = QStringLiteral("."), QString* problem = nullptr);

    // The web host with its scheme switched to plain http (moderator list page).
    QString PlainWebHost() const;
    // Avatar address of a portrait key on the portrait host; empty for an empty key.
    QString PortraitUrl(const QString& portraitKey) const;

    // Notes every option whose written value its check refused, beside the
    // framework's reading (which gives such an option its default).
    bool Load(const tinyxml2::XMLDocument& document) override;
    using CConfigBase::Load;
    // Trims the trailing slash a host value may have been written with.
    void PostChange() override;

private:
    CServiceSettings();
    ~CServiceSettings() override = default;

    // "Option \"value\" is not what it must be", one for each refused
    // option of the last load.
    QStringList m_refused;
};

extern template class Singleton<CServiceSettings>;

// Shorthand for the instance every request uses.
inline const CServiceSettings& Service() { return CServiceSettings::GetInstance(); }
