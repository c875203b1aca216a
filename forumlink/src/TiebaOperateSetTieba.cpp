// Setting a forum: its id and exact name, the account's user name, the
// anti-forgery token, and whether the account moderates it.

#include <forumlink/TiebaOperate.h>

#include <forumlink/ServiceSettings.h>
#include <helper/Encoding.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

// The first capture of pattern in text, or empty text.
QString Capture(const QRegularExpression& pattern, const QString& text, int group = 1)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(group) : QString();
}

// The moderator list's role blocks: the owners' block ends in "吧主", and so
// does the junior owners' ("小吧主"); voice editors have their own block.
bool ListsModerator(const QString& teamPage, const QString& userName)
{
    QStringList blocks;
    SplitString(blocks, teamPage, QStringLiteral("class=\"bawu_single_type"));
    // Whatever follows the last block's end is the page's tail, not a role.
    if (blocks.size() >= 2)
        blocks.last() = GetStringBefore(blocks.last(), QStringLiteral("</div></div>"));
    const QString nameInList = QLatin1Char('>') + userName + QLatin1Char('<');
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const QString& block = blocks[i];
        const bool isRoleBlock = block.contains(QStringLiteral("吧主<span")) || block.contains(QStringLiteral(">语音小编<span"));
        if (isRoleBlock && block.contains(nameInList))
            return true;
    }
    return false;
}

} // namespace

CTiebaOperate::SetTiebaResult CTiebaOperate::SetTieba(const QString& name)
{
    {
        // Until this forum is set, none is: a failure half way must not leave
        // the account's token of an earlier forum beside this forum's id.
        const std::lock_guard<std::recursive_mutex> lock(*m_cookieLock);
        bduss.clear();
    }
    if (name.isEmpty())
        return FORUM_NOT_FOUND;

    const QString page =
        HTTPGet(*Service().m_webHost + QStringLiteral("/f?ie=utf-8&kw=") + EncodeURI(name));
    if (page == HTTP_TIMEOUT_TEXT)
        return FORUM_TIMEOUT;

    static const QRegularExpression forumPattern(
        QStringLiteral(R"(id['"]:\s*['"]?(\d+)['"]?,.*?name['"]:\s*['"](.*?)['"])"));
    QString forumRecord = GetStringBetween(page, QStringLiteral("PageData.forum"), QStringLiteral("}"));
    // The record spans several lines, and the pattern's "." crosses none of
    // them. The live pages end their lines in LF alone, not CR LF.
    forumRecord.remove(QLatin1Char('\r'));
    forumRecord.remove(QLatin1Char('\n'));
    const QRegularExpressionMatch forum = forumPattern.match(forumRecord);
    if (!forum.hasMatch()) {
        Dump(page, QStringLiteral("forum.txt"));
        return FORUM_NOT_FOUND;
    }
    forumID = forum.captured(1);
    forumName = JSUnescape(forum.captured(2));
    encodedForumName = EncodeURI(forumName);

    static const QRegularExpression namePattern(QStringLiteral(R"(name['"]:\s*['"](.*?)['"])"));
    // Assigned even when the page names nobody: a name left over from the
    // account set before would otherwise pass a logged-out cookie as logged in.
    userName = JSUnescape(
        Capture(namePattern, GetStringBetween(page, QStringLiteral("PageData.user"), QStringLiteral("}"))));
    if (userName.isEmpty()) {
        Dump(page, QStringLiteral("forum.txt"));
        return FORUM_NOT_LOGGED_IN;
    }

    // The moderator list is public: it is read without the account's cookie.
    const QString teamPage = ::HTTPGet(Service().PlainWebHost() + QStringLiteral("/bawu2/platform/listBawuTeamInfo?word=")
                                       + encodedForumName + QStringLiteral("&ie=utf-8"));
    if (teamPage == HTTP_TIMEOUT_TEXT)
        return FORUM_TIMEOUT;
    const bool isModerator = ListsModerator(teamPage, userName);
    if (!isModerator)
        Dump(teamPage, QStringLiteral("admin.txt"));

    tbs = GetStringBetween(page, QStringLiteral("PageData.tbs = \""), QStringLiteral("\""));
    if (tbs.isEmpty()) {
        static const QRegularExpression tbsPattern(QStringLiteral(R"(tbs['"]:\s*['"](.*?)['"])"));
        const QString token =
            Capture(tbsPattern, GetStringBetween(page, QStringLiteral("PageData"), QStringLiteral("}")));
        if (!token.isEmpty())
            tbs = JSUnescape(token);
    }
    if (tbs.isEmpty()) {
        Dump(page, QStringLiteral("forum.txt"));
        return FORUM_NO_TBS;
    }

    {
        const std::lock_guard<std::recursive_mutex> lock(*m_cookieLock);
        bduss = GetStringBetween(cookie, QStringLiteral("BDUSS="), QStringLiteral(";"));
    }
    return isModerator ? FORUM_SET : FORUM_NOT_MODERATOR;
}
