#include <settings/LoginDlg.h>

#include <settings/EmbeddedBrowser.h>

#include <base/Accounts.h>

#include <forumlink/ServiceSettings.h>

#include <helper/PlatformHooks.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

const QString CAPTION = QStringLiteral("登录贴吧");
const QByteArray LOGIN_COOKIES[] = {"BDUSS", "STOKEN"};
// A real login cookie is far longer; a shorter one is what the service
// leaves after a logout.
constexpr qsizetype MIN_COOKIE_TEXT = 50;

QUrl WebHostRoot()
{
    return QUrl(*Service().m_webHost + QLatin1Char('/'));
}

// Whether the browser would send cookie with a request for url.
bool AppliesTo(const QNetworkCookie& cookie, const QUrl& url)
{
    const QString host = url.host().toLower();
    QString domain = cookie.domain().toLower();
    bool domainMatches = false;
    if (domain.startsWith(QLatin1Char('.'))) {
        domain.remove(0, 1);
        domainMatches = host == domain || host.endsWith(QLatin1Char('.') + domain);
    } else {
        domainMatches = domain.isEmpty() || host == domain;
    }
    const QString path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    const bool expired = cookie.expirationDate().isValid() && cookie.expirationDate() <= QDateTime::currentDateTimeUtc();
    return domainMatches && url.path().startsWith(path) && !expired &&
           (!cookie.isSecure() || url.scheme() == QLatin1String("https"));
}

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent)
    : CNormalDlg(parent),
      m_explorer(nullptr),
      m_loginButton(new QPushButton(QStringLiteral("我已登录"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("取消"), this)),
      m_profile(nullptr)
{
    setWindowTitle(CAPTION);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    setSizeGripEnabled(true);
    resize(720, 470);

    PrepareEmbeddedBrowser();
    // No storage name: off the record, every cookie in memory and gone with
    // the window.
    m_profile = new QWebEngineProfile(this);
    m_explorer = new QWebEngineView(this);
    m_explorer->setPage(new QWebEnginePage(m_profile, m_explorer));
    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &CLoginDlg::OnCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CLoginDlg::OnCookieRemoved);
    store->loadAllCookies();

    connect(m_explorer, &QWebEngineView::loadFinished, this, [this] { OnNavigated(m_explorer->url()); });
    connect(m_loginButton, &QPushButton::clicked, this, &CLoginDlg::OnLoggedIn);
    connect(m_cancelButton, &QPushButton::clicked, this, &CLoginDlg::OnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_loginButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_explorer, 1);
    layout->addLayout(buttons);

    ClearLoginCookies();
    m_explorer->load(QUrl(*Service().m_passportHost + QStringLiteral("/v2/?login")));
}

CLoginDlg::~CLoginDlg()
{
    m_ended = true;
    ClearLoginCookies();
    // The page before its profile: a profile never outlives a page of it.
    delete m_explorer;
    delete m_profile;
}

void CLoginDlg::ClearLoginCookies()
{
    // The login page then asks for a fresh login. BDUSS lives on the
    // service's parent domain, STOKEN on the forum web host.
    QWebEngineCookieStore* store = m_profile->cookieStore();
    const QUrl root = WebHostRoot();
    const QDateTime past(QDate(1900, 1, 1), QTime(0, 0, 1), Qt::UTC);
    for (const QByteArray& name : LOGIN_COOKIES) {
        QNetworkCookie cookie(name, QByteArray());
        cookie.setDomain(name == "BDUSS" ? *Service().m_parentDomain : root.host());
        cookie.setPath(QStringLiteral("/"));
        cookie.setHttpOnly(true);
        cookie.setExpirationDate(past);
        store->deleteCookie(cookie, root);
    }
}

void CLoginDlg::OnCookieAdded(const QNetworkCookie& cookie)
{
    OnCookieRemoved(cookie);
    m_cookies.push_back(cookie);
    const bool loginCookie = cookie.name() == LOGIN_COOKIES[0] || cookie.name() == LOGIN_COOKIES[1];
    if (m_awaitingCookies && loginCookie) {
        // Not from inside the store's notification.
        QTimer::singleShot(0, this, [this] {
            if (m_awaitingCookies)
                TryFinish(true);
        });
    }
}

void CLoginDlg::OnCookieRemoved(const QNetworkCookie& cookie)
{
    std::erase_if(m_cookies, [&cookie](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
}

uint32_t CLoginDlg::ReadCookies(QString& cookie) const
{
    const QUrl root = WebHostRoot();
    QString text;
    for (const QByteArray& name : LOGIN_COOKIES) {
        // The most specific cookie first, as a browser sends them.
        const QNetworkCookie* found = nullptr;
        for (const QNetworkCookie& held : m_cookies) {
            if (held.name() == name && AppliesTo(held, root) &&
                (!found || held.path().size() > found->path().size()))
                found = &held;
        }
        if (!found)
            return COOKIE_NOT_FOUND;
        const QString pair = QString::fromLatin1(name) + QLatin1Char('=') + QString::fromUtf8(found->value()) + QLatin1Char(';');
        if (pair.size() < MIN_COOKIE_TEXT)
            return COOKIE_TOO_SHORT;
        text += pair;
    }
    cookie = text;
    return 0;
}

void CLoginDlg::OnNavigated(const QUrl& url)
{
    if (m_ended)
        return;
    const QString address = url.toString();
    if (address.contains(*Service().m_passportHost + QStringLiteral("/center"))) {
        // Logged in: the forum web host sets its own cookies when visited.
        m_explorer->load(WebHostRoot());
        return;
    }
    if (url.host().compare(WebHostRoot().host(), Qt::CaseInsensitive) == 0 || address.contains(WebHostRoot().host()))
        TryFinish(true);
}

void CLoginDlg::OnLoggedIn()
{
    TryFinish(false);
}

void CLoginDlg::TryFinish(bool silent)
{
    if (m_busy || m_ended)
        return;
    QString cookie;
    if (const uint32_t error = ReadCookies(cookie); error != 0) {
        // A browser on the forum host may still be reporting its cookies.
        m_awaitingCookies = silent;
        if (!silent)
            ShowMessage(QStringLiteral("获取Cookie失败！\r\n错误代码0x%1\r\n")
                            .arg(QStringLiteral("%1").arg(error, 8, 16, QLatin1Char('0')).toUpper()),
                        CAPTION, MessageIcon::Error);
        return;
    }
    m_awaitingCookies = false;
    m_busy = true;
    // The request keeps the window's events flowing; the user may cancel meanwhile.
    QPointer<CLoginDlg> self(this);
    const QString userName = FetchUserName(cookie);
    if (!self)
        return;
    m_busy = false;
    if (m_ended)
        return;
    if (userName.isEmpty()) {
        ShowMessage(QStringLiteral("获取用户名失败！"), CAPTION, MessageIcon::Error);
        return;
    }
    m_cookie = cookie;
    m_userName = userName;
    m_ended = true;
    EndDialog(QDialog::Accepted);
}

void CLoginDlg::OnClose()
{
    OnCancel();
}

void CLoginDlg::OnCancel()
{
    m_ended = true;
    EndDialog(QDialog::Rejected);
}
