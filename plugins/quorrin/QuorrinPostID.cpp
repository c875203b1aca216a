#include "QuorrinPostID.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>

#include <helper/Encoding.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

QString FindQuorrinPostID(const CTiebaOperate& forum, const QString& userName)
{
    // The name goes in encoded: an "&" or "#" in it must not end the field
    // or add another one.
    const QString url = *Service().m_webHost + QStringLiteral("/f/search/ures?ie=utf-8&kw=")
                        + forum.GetEncodedForumName() + QStringLiteral("&qw=&rn=10&un=") + EncodeURI(userName)
                        + QStringLiteral("&only_thread=&sm=1&sd=&ed=&pn=1");
    const QString page = HTTPGet(url);
    if (page == HTTP_TIMEOUT_TEXT)
        return page;
    const QString firstHit =
        GetStringBetween(page, QStringLiteral("<div class=\"s_post\">"), QStringLiteral("target=\"_blank\" >"), 0);
    return GetStringBetween(firstHit, QStringLiteral("?pid="), QStringLiteral("&"));
}
