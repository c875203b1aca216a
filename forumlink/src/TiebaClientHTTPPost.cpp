// The mobile-client API's signed form requests.

#include <forumlink/TiebaOperate.h>

#include <forumlink/ServiceSettings.h>
#include <helper/HTTPHelper.h>
#include <helper/MD5.h>

QString TiebaClientHTTPPost(const QString& url, const QString& data, QString* cookie)
{
    // The service signs the fields as they stand, in the order sent and
    // unencoded, so the form's own text is the signing text.
    QString signingText = data;
    signingText.remove(QLatin1Char('&'));
    signingText += *Service().m_clientSignKey;
    return HTTPPost(url, data + QStringLiteral("&sign=") + GetMD5_UTF8(signingText), cookie);
}
