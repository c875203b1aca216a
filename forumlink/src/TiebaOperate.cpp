// The forum context's construction, its cookie-carrying requests and its dumps.

#include <forumlink/TiebaOperate.h>

#include "JsonReader.h"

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

// The service's code in a moderation answer. Web forms answer a numeric "no"
// (deletions) or "errno" (bans, blacklisting), client forms an "error_code"
// string. A JSON answer is asked for those top-level members by name: the
// code is then found wherever the member stands, last one included, and no
// other member whose name merely ends the same way ("error_no", a "no"
// inside "data") is taken for it. Anything else is cut at the markers the
// service's answers have always been read by.
QString ResultCode(const QString& answer)
{
    rapidjson::Document document;
    if (JsonReader::ParseObject(answer, document)) {
        for (const char* member : {"no", "errno", "error_code"}) {
            const QString code = JsonReader::Text(document, member);
            if (!code.isEmpty())
                return code;
        }
        return {};
    }
    const QString code = GetStringBetween(answer, QStringLiteral("no\":"), QStringLiteral(","));
    return code.isEmpty() ? GetStringBetween(answer, QStringLiteral("code\":\""), QStringLiteral("\"")) : code;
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
    const QString code = answer == HTTP_TIMEOUT_TEXT ? QStringLiteral("-65536") : ResultCode(answer);
    if (code != QLatin1String("0"))
        Dump(answer, QStringLiteral("operation.txt"));
    return code;
}
