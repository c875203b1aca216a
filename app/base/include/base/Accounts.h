#pragma once
// The accounts of a data folder. An account is a folder of USERS_DIR that
// holds a cookie file, named by the account's user name on the service.

#include <QString>
#include <QStringList>

// "[NULL]" first, then every account other than "[NULL]", sorted by name.
QStringList ListAccounts();
bool IsAccount(const QString& name);

// The user name the service knows the cookie's login by, read from the
// "PageData.user" record of a forum page fetched with the cookie. Empty when
// the page names no user; the page is then kept in "login_forum.txt" for
// diagnosis, with the cookie's secrets cut out. timedOut (optional) tells a
// request that timed out from a page without a user.
QString FetchUserName(const QString& cookie, bool* timedOut = nullptr);

// Stores cookie as the account name's (its folder made when missing, the
// cookie sealed); when name is the current account, the cookie in use
// becomes it too. False when the cookie file could not be written.
bool SaveAccountCookie(const QString& name, const QString& cookie);

enum class RemoveAccountResult {
    REMOVED,
    // The current account is never removed.
    IS_CURRENT,
    // No such account, or its cookie file could not be deleted.
    NOT_REMOVED,
};
// Deletes the account's cookie file only: its other files stay, and the
// folder is no longer an account.
RemoveAccountResult RemoveAccount(const QString& name);
