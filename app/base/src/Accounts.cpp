/*
 * Keeps no account list in memory: each call looks at the folders under USERS_DIR, where the
 * cookie file alone marks an account, so adding and removing one come down to writing or deleting
 * that file. The user name is read from a page fetched with the cookie. Saving and removing
 * compare the name with CurrentUserName, because the current account's cookie is also held in
 * g_cookieConfig.
 */
#include <base/Accounts.h>

#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>

#include <forumlink/ServiceSettings.h>

#include <helper/Encoding.h>
#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString LOGIN_DUMP_FILE = QStringLiteral("login_forum.txt");

QString CookiePathOf(const QString& name)
{
    return USERS_DIR + name + QLatin1Char('/') + COOKIE_FILE;
}

// The cookie text and each of its values: whatever of them a page echoes
// must not end up in a file someone may send in.
QString WithoutSecrets(QString page, const QString& cookie)
{
    QStringList secrets{cookie};
    for (const QString& pair : cookie.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Only the first "=" splits a pair, so "A=b=" gives the value "b=", while "A=" has no
        // value and adds nothing.
        if (equals > 0 && equals + 1 < pair.size())
            secrets << pair.mid(equals + 1).trimmed();
    }
    for (const QString& secret : secrets) {
        // Replacing an empty string would put "***" between all characters of the page.
        if (!secret.isEmpty())
            page.replace(secret, QStringLiteral("***"));
    }
    return page;
}

}  // namespace

bool IsAccount(const QString& name)
{
    return IsSafeFileTitle(name) && QFileInfo(CookiePathOf(name)).isFile();
}

QStringList ListAccounts()
{
    QStringList accounts{NULL_USER_NAME};
    const QStringList folders = QDir(USERS_DIR).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        if (folder != NULL_USER_NAME && IsAccount(folder))
            accounts.append(folder);
    }
    return accounts;
}

QString FetchUserName(const QString& cookie, bool* timedOut)
{
    // A copy: the answer's Set-Cookie headers must not change what is stored.
    QString requestCookie = cookie;
    const QString page = HTTPGet(*Service().m_webHost + QStringLiteral("/f?ie=utf-8&kw=")
                                     + *Service().m_userNameForumKeyword,
                                 &requestCookie);
    if (timedOut)
        *timedOut = page == HTTP_TIMEOUT_TEXT;

    // From {"name":"ab"} the group takes ab, ending at the next quote of either kind. The text is
    // still a script literal, hence JSUnescape below.
    static const QRegularExpression NAME(QStringLiteral("name['\"]:\\s*['\"](.*?)['\"]"));
    const QString record = GetStringBetween(page, QStringLiteral("PageData.user"), QStringLiteral("}"));
    const QRegularExpressionMatch match = NAME.match(record);
    const QString userName = match.hasMatch() ? JSUnescape(match.captured(1)) : QString();
    if (userName.isEmpty())
        WriteString(WithoutSecrets(page, cookie), LOGIN_DUMP_FILE);
    return userName;
}

bool SaveAccountCookie(const QString& name, const QString& cookie)
{
    if (!IsSafeFileTitle(name) || !CreateDir(USERS_DIR + name))
        return false;
    CCookieConfig config;
    *config.m_cookie = cookie;
    if (!config.Save(CookiePathOf(name)))
        return false;
    // SaveCurrentUser later writes g_cookieConfig to this same file, so an old value left there
    // would undo the save.
    if (name == CurrentUserName())
        *g_cookieConfig.m_cookie = cookie;
    return true;
}

RemoveAccountResult RemoveAccount(const QString& name)
{
    // Tested first, so the current account gives IS_CURRENT even when it has no cookie file.
    if (name == CurrentUserName())
        return RemoveAccountResult::IS_CURRENT;
    if (!IsAccount(name) || !QFile::remove(CookiePathOf(name)))
        return RemoveAccountResult::NOT_REMOVED;
    return RemoveAccountResult::REMOVED;
}
