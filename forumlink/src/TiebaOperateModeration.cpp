// Bans, blacklisting and deletions. Every request carries the account cookie
// and answers with the service's result code as text.

#include <forumlink/TiebaOperate.h>

#include <forumlink/ServiceSettings.h>
#include <helper/Encoding.h>

namespace {

QString WebUrl(const char* path)
{
    return *Service().m_webHost + QLatin1String(path);
}

} // namespace

QString CTiebaOperate::BanID(const QString& user, const QString& pid)
{
    return BanID(user, pid, banDuration, banReason);
}

QString CTiebaOperate::BanID(const QString& user, const QString& pid, int days, const QString& reason)
{
    return WebBan(user, QStringLiteral("&pid%5B%5D=") + pid, days, reason);
}

QString CTiebaOperate::BanID(const QString& user)
{
    return WebBan(user, QString(), banDuration, banReason);
}

QString CTiebaOperate::WebBan(const QString& user, const QString& pidField, int days, const QString& reason)
{
    // The reason is the moderator's free text: encoded as a value, an "&" or
    // "=" in it ("发布广告 & 刷屏") can neither cut the form nor add a field.
    // An empty reason still has to reach the form as a value.
    const QString value = EncodeURI(reason);
    return OperationResult(HTTPPost(WebUrl("/pmc/blockid"),
                                    QStringLiteral("day=") + QString::number(days) + QStringLiteral("&fid=")
                                        + forumID + QStringLiteral("&tbs=") + tbs
                                        + QStringLiteral("&ie=gbk&user_name%5B%5D=") + EncodeURI(user) + pidField
                                        + QStringLiteral("&reason=")
                                        + (value.isEmpty() ? QStringLiteral("%20") : value)));
}

QString CTiebaOperate::BanIDClient(const QString& user)
{
    return BanIDClient(user, banDuration);
}

// The client endpoint bans without a post id; it names the user and the
// forum in plain text, which the signature covers.
QString CTiebaOperate::BanIDClient(const QString& user, int days)
{
    return OperationResult(ClientHTTPPost(*Service().m_clientHost + QStringLiteral("/c/c/bawu/commitprison"),
                                          QStringLiteral("BDUSS=") + bduss + QStringLiteral("&day=")
                                              + QString::number(days) + QStringLiteral("&fid=") + forumID
                                              + QStringLiteral("&ntn=banid&tbs=") + tbs + QStringLiteral("&un=")
                                              + user + QStringLiteral("&word=") + forumName
                                              + QStringLiteral("&z=1111111111")));
}

QString CTiebaOperate::Defriend(const QString& userID)
{
    // Takes the numeric user id where the bans take a name. The forum is named by
    // encodedForumName, which SetTieba has already encoded; encoding it again would turn each "%"
    // into "%25".
    return OperationResult(HTTPPost(WebUrl("/bawu2/platform/addBlack"),
                                    QStringLiteral("ie=utf-8&tbs=") + tbs + QStringLiteral("&user_id=") + userID
                                        + QStringLiteral("&word=") + encodedForumName));
}

QString CTiebaOperate::DeleteThread(const QString& tid)
{
    // forumID, encodedForumName and tbs are all left by SetTieba, so a forum has to be set before
    // any deletion.
    return OperationResult(HTTPPost(WebUrl("/f/commit/thread/delete"),
                                    QStringLiteral("kw=") + encodedForumName + QStringLiteral("&fid=") + forumID
                                        + QStringLiteral("&tid=") + tid + QStringLiteral("&ie=utf-8&tbs=") + tbs));
}

QString CTiebaOperate::DeletePost(const QString& tid, const QString& pid)
{
    // Both ids are needed: tid names the thread and pid the post within it.
    return OperationResult(HTTPPost(WebUrl("/f/commit/post/delete"),
                                    QStringLiteral("commit_fr=pb&ie=utf-8&tbs=") + tbs + QStringLiteral("&kw=")
                                        + encodedForumName + QStringLiteral("&fid=") + forumID
                                        + QStringLiteral("&tid=") + tid + QStringLiteral("&is_vipdel=0&pid=") + pid
                                        + QStringLiteral("&is_finf=false")));
}

// Sub-posts are deleted through the post endpoint, told apart by "is_finf=1".
QString CTiebaOperate::DeleteLZL(const QString& tid, const QString& lzlid)
{
    // The sub-post's own id travels in the pid field, while tid remains that of the thread around
    // it.
    return OperationResult(HTTPPost(WebUrl("/f/commit/post/delete"),
                                    QStringLiteral("ie=utf-8&tbs=") + tbs + QStringLiteral("&kw=") + encodedForumName
                                        + QStringLiteral("&fid=") + forumID + QStringLiteral("&tid=") + tid
                                        + QStringLiteral("&pid=") + lzlid + QStringLiteral("&is_finf=1")));
}
