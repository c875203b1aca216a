// The forum context's construction, its cookie-carrying requests and its dumps.

#include <forumlink/TiebaOperate.h>

#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

#include <QStringList>

CTiebaOperate::CTiebaOperate(QString& cookie, const int& banDuration, const QString& banReason)
    : cookie(cookie), banDuration(banDuration), banReason(banReason),
      m_cookieLock(std::make_shared<std::recursive_mutex>())
{
}

QString CTiebaOperate::HTTPGet(const QString& url)
{
    const std::lock_guard<std::recursive_mutex> lock(*m_cookieLock);
    return ::HTTPGet(url, &cookie);
}

QString CTiebaOperate::HTTPPost(const QString& url, const QString& data)
{
    const std::lock_guard<std::recursive_mutex> lock(*m_cookieLock);
    return ::HTTPPost(url, data, &cookie);
}

QString CTiebaOperate::ClientHTTPPost(const QString& url, const QString& data)
{
    const std::lock_guard<std::recursive_mutex> lock(*m_cookieLock);
    return TiebaClientHTTPPost(url, data, &cookie);
}

namespace {

const QString HIDDEN = QStringLiteral("***");

// The login secrets a service answer might echo: the whole cookie text and
// the values of its login pairs.
QStringList AccountSecrets(const QString& cookie)
{
    QStringList secrets{cookie};
    for (const QString& pair : cookie.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(equals).trimmed();
        if (equals > 0 && (name == QLatin1String("BDUSS") || name == QLatin1String("STOKEN")))
            secrets << pair.mid(equals + 1);
    }
    return secrets;
}

} // namespace

void CTiebaOperate::Dump(const QString& answer, const QString& fileName) const
{
    QStringList secrets;
    {
        const std::lock_guard<std::recursive_mutex> lock(*m_cookieLock);
        secrets = AccountSecrets(cookie);
    }
    secrets << bduss;

    QString text = answer;
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, HIDDEN);
    }
    WriteString(text, fileName);
}

QString CTiebaOperate::OperationResult(const QString& answer) const
{
    if (answer == HTTP_TIMEOUT_TEXT) {
        Dump(answer, QStringLiteral("operation.txt"));
        return QStringLiteral("-65536");
    }
    // Web forms answer a numeric "no", client forms an "error_code" string.
    QString code = GetStringBetween(answer, QStringLiteral("no\":"), QStringLiteral(","));
    if (code.isEmpty())
        code = GetStringBetween(answer, QStringLiteral("code\":\""), QStringLiteral("\""));
    if (code != QLatin1String("0"))
        Dump(answer, QStringLiteral("operation.txt"));
    return code;
}
