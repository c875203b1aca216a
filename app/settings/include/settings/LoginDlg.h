#pragma once
// "登录贴吧": the service's own login page in an embedded browser. The
// program never sees a password: once the browser has reached the forum
// web host after logging in, the two login cookies (BDUSS, STOKEN) are read
// from the browser's cookie store, HTTP-only ones included, and the user
// name is asked of the service with them. "我已登录" does the same on demand.
//
// The browser's profile is off the record and belongs to the window: no
// login outlives it, and two logins never share a cookie.

#include <dialogkit/NormalDlg.h>

#include <QNetworkCookie>
#include <QString>

#include <cstdint>
#include <vector>

class QPushButton;
class QUrl;
class QWebEngineProfile;
class QWebEngineView;

class CLoginDlg : public CNormalDlg {
    Q_OBJECT

public:
    // Error codes in the form the moderator reports them (HRESULT of the Win32 facility).
    static constexpr uint32_t COOKIE_NOT_FOUND = 0x80070103;  // no such cookie in the store
    static constexpr uint32_t COOKIE_TOO_SHORT = 0x8007000D;  // invalid data

    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // "BDUSS=…;STOKEN=…;" from the cookies the browser holds for the forum
    // web host's root; 0, or the error code with cookie untouched.
    uint32_t ReadCookies(QString& cookie) const;

    // Both set once the window has ended with Accepted.
    QString m_cookie;
    QString m_userName;

    QWebEngineView* m_explorer;   // 1007
    QPushButton* m_loginButton;   // 1001 "我已登录"
    QPushButton* m_cancelButton;  // 2 "取消"
    QWebEngineProfile* m_profile;

protected:
    void OnCancel() override;
    void OnClose() override;

private:
    // After each completed navigation.
    void OnNavigated(const QUrl& url);
    // "我已登录".
    void OnLoggedIn();
    // Reads the cookies (silently or not) and, when they are there, asks
    // for the user name; ends the window with it.
    void TryFinish(bool silent);
    void OnCookieAdded(const QNetworkCookie& cookie);
    void OnCookieRemoved(const QNetworkCookie& cookie);
    // The login cookies of an earlier login expired, as the login page
    // expects before it asks for a fresh one.
    void ClearLoginCookies();

    std::vector<QNetworkCookie> m_cookies;
    // The browser is on the forum web host but its cookies were not all
    // reported yet: the store reports them asynchronously.
    bool m_awaitingCookies = false;
    bool m_busy = false;
    bool m_ended = false;
};
