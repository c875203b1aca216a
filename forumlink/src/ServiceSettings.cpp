#include <forumlink/ServiceSettings.h>

#include <tinyxml2.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtGlobal>

template class Singleton<CServiceSettings>;

namespace {

const QString SERVICE_FILE = QStringLiteral("service.xml");
const char* const SERVICE_ENV = "KORVANE_SERVICE";

bool IsHttpScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Absolute http(s) address naming a host.
bool IsWebUrl(const QString& value)
{
    const QUrl url(value, QUrl::StrictMode);
    return url.isValid() && IsHttpScheme(url) && !url.host().isEmpty();
}

// Scheme, host and optional port only: request paths are appended to it.
// One trailing slash is tolerated here and trimmed in PostChange.
bool IsBaseUrl(const QString& value)
{
    QString base = value;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    return IsWebUrl(base) && url.userInfo().isEmpty() && url.path().isEmpty() && !url.hasQuery()
           && !url.hasFragment();
}

// Compared with QUrl::host(), which gives an IPv6 address without its brackets, hence the bare
// "::1".
bool IsLoopbackHost(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// Files fetched from these addresses replace the program: they must come over
// TLS, except from a server on this machine.
bool IsTrustedDownloadUrl(const QString& value)
{
    const QUrl url(value, QUrl::StrictMode);
    return IsWebUrl(value) && (url.scheme() == QLatin1String("https") || IsLoopbackHost(url.host()));
}

// What a refused value of an option with this check should have been.
QString Expected(COptionTBase<QString>::Validator check)
{
    if (check == IsBaseUrl)
        return QStringLiteral("an http or https base URL: scheme, host and optional port, nothing after them");
    if (check == IsTrustedDownloadUrl)
        return QStringLiteral("an https address (plain http only on 127.0.0.1, ::1 or localhost)");
    return QStringLiteral("an absolute http or https address");
}

// A refused value as the error shows it: a password written into an
// address stays out of the terminal and the log.
QString Shown(const QString& value)
{
    const QUrl url(value);
    return url.password().isEmpty() ? value : url.toString(QUrl::RemovePassword);
}

} // namespace

CServiceSettings::CServiceSettings()
    : CConfigBase("Service"),
      m_webHost("WebHost", QStringLiteral("https://tieba.baidu.com"), IsBaseUrl),
      m_clientHost("ClientHost", QStringLiteral("https://c.tieba.baidu.com"), IsBaseUrl),
      m_passportHost("PassportHost", QStringLiteral("https://passport.baidu.com"), IsBaseUrl),
      m_portraitHost("PortraitHost", QStringLiteral("http://tb.himg.baidu.com"), IsBaseUrl),
      m_staticHost("StaticHost", QStringLiteral("http://static.tieba.baidu.com"), IsBaseUrl),
      m_assetHost("AssetHost", QStringLiteral("http://tb2.bdstatic.com"), IsBaseUrl),
      m_parentDomain("ParentDomain", QStringLiteral(".baidu.com")),
      m_clientSignKey("ClientSignKey", QStringLiteral("tiebaclient!!!")),
      m_userNameForumKeyword("UserNameForumKeyword", QStringLiteral("%CC%F9%B0%C9")),
      m_flashPlayerUrl("FlashPlayerUrl", QStringLiteral("https://korvane.org/flash-player"), IsWebUrl),
      m_updateInfoUrl("UpdateInfoUrl", QStringLiteral("https://korvane.org/update/UpdateInfo.xml"),
                      IsTrustedDownloadUrl),
      m_updatePackageUrl("UpdatePackageUrl", QStringLiteral("https://korvane.org/download/Korvane.zip"),
                         IsTrustedDownloadUrl),
      m_makerProfileUrl("MakerProfileUrl", QStringLiteral("https://korvane.org/maker"), IsWebUrl)
{
    // A new setting must be added to this list as well as to the initialisers above.
    m_options = {&m_webHost,        &m_clientHost,           &m_passportHost,
                 &m_portraitHost,   &m_staticHost,           &m_assetHost,
                 &m_parentDomain,   &m_clientSignKey,        &m_userNameForumKeyword,
                 &m_flashPlayerUrl, &m_updateInfoUrl,        &m_updatePackageUrl,
                 &m_makerProfileUrl};
    // Usable before (and without) a deployment file.
    UseDefault();
}

bool CServiceSettings::Load(const tinyxml2::XMLDocument& document)
{
    m_refused.clear();
    if (!CConfigBase::Load(document))
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement(m_name.constData());
    for (const COptionBase* base : m_options) {
        const auto* option = dynamic_cast<const COption<QString>*>(base);
        if (!option)
            continue;
        // Read again as written, without the option's check. An empty element
        // is a value left out, which the default stands for.
        const QString written = ReadChildOption<QString>(*root, option->m_name);
        if (!written.isEmpty() && !option->m_isValid(written))
            m_refused << QStringLiteral("%1 \"%2\" is not %3")
                             .arg(QString::fromLatin1(option->m_name), Shown(written), Expected(option->m_isValid));
    }
    return true;
}

void CServiceSettings::PostChange()
{
    for (COption<QString>* host : {&m_webHost, &m_clientHost, &m_passportHost, &m_portraitHost, &m_staticHost,
                                   &m_assetHost}) {
        if (host->m_value.endsWith(QLatin1Char('/')))
            host->m_value.chop(1);
    }
}

bool CServiceSettings::LoadDeployment(const QString& baseFolder, QString* problem)
{
    QString path = QDir(baseFolder).filePath(SERVICE_FILE);
    if (!QFileInfo::exists(path))
        path = qEnvironmentVariable(SERVICE_ENV);
    m_refused.clear();
    if (path.isEmpty()) {
        UseDefault();
        return true;
    }
    const bool read = Load(path);
    if (read && m_refused.isEmpty())
        return true;
    // The defaults are the public service: say so, or a deployment meant for
    // a stand-in service would talk to the real one without anyone noticing.
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString text = read ? QStringLiteral("the service settings \"%1\" are refused: %2")
                                    .arg(file, m_refused.join(QStringLiteral("; ")))
                              : QStringLiteral("the service settings \"%1\" cannot be read").arg(file);
    if (problem)
        *problem = text;
    else
        qWarning("%s", qUtf8Printable(text));
    return false;
}

QString CServiceSettings::PlainWebHost() const
{
    const QString& host = m_webHost;
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QStringLiteral("http://") + host.mid(8);
    return host;
}

QString CServiceSettings::PortraitUrl(const QString& portraitKey) const
{
    // An author without a portrait key gets an empty address, not one that ends at the folder.
    if (portraitKey.isEmpty())
        return {};
    return *m_portraitHost + QStringLiteral("/sys/portrait/item/") + portraitKey;
}
