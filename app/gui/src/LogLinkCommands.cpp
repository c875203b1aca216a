/*
 * Turns a command link of the log into a forum operation and logs how it went. The first three
 * characters of the link choose the operation and the text after them carries its arguments.
 * RunLogLinkCommand drops links of other kinds before touching anything, then Run calls the forum
 * object and pairs the returned code with two ready messages. The code "0" selects the success
 * message, any other code the failure message.
 */
#include <gui/LogLinkCommands.h>

#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNCoreConfig.h>
#include <core/KVNOperate.h>

#include <forumlink/TiebaOperate.h>

#include <helper/StringHelper.h>

#include <QStringList>

#include <optional>

namespace {

struct Outcome {
    QString code;
    const char* success;
    const char* failure;
};

const char* const DELETED = "<font color=green>删除成功！</font>";
const char* const NOT_DELETED = "<font color=red>删除失败！</font>";
const char* const BANNED = "<font color=green>封禁成功！</font>";
const char* const NOT_BANNED = "<font color=red>封禁失败！</font>";
const char* const DEFRIENDED = "<font color=green>拉黑成功！</font>";
const char* const NOT_DEFRIENDED = "<font color=red>拉黑失败！</font>";

bool ClientBanInterface()
{
    return g_pKvnCoreConfig && g_pKvnCoreConfig->m_clientBanInterface.m_value == 1;
}

// Nothing when the link holds too few fields for its command.
std::optional<Outcome> Run(CTiebaOperate& forum, const QString& prefix, const QString& rest)
{
    if (prefix == QLatin1String("dt:"))
        return Outcome{forum.DeleteThread(rest), DELETED, NOT_DELETED};
    if (prefix == QLatin1String("df:"))
        return Outcome{forum.Defriend(rest), DEFRIENDED, NOT_DEFRIENDED};

    // The two commands above take the rest whole, so a comma in it stays part of the argument; the
    // commands below need two fields.
    QStringList fields;
    SplitString(fields, rest, QStringLiteral(","));
    if (fields.size() < 2)
        return std::nullopt;
    if (prefix == QLatin1String("dp:"))
        return Outcome{forum.DeletePost(fields[0], fields[1]), DELETED, NOT_DELETED};
    if (prefix == QLatin1String("dl:"))
        return Outcome{forum.DeleteLZL(fields[0], fields[1]), DELETED, NOT_DELETED};
    // Only "bd:" can get here, because IsCommand has filtered the prefix. A new two-field command
    // needs its own branch above, or it would ban.
    const QString& user = fields[0];
    const QString& pid = fields[1];
    // BanIDClient needs the user name alone, so it also serves links whose pid is empty.
    const QString code = ClientBanInterface() || pid.isEmpty() ? forum.BanIDClient(user) : forum.BanID(user, pid);
    return Outcome{code, BANNED, NOT_BANNED};
}

bool IsCommand(const QString& prefix)
{
    for (const char* command : {"dt:", "dp:", "dl:", "bd:", "df:"}) {
        if (prefix == QLatin1String(command))
            return true;
    }
    return false;
}

} // namespace

void RunLogLinkCommand(const QString& url, int& result)
{
    const QString prefix = url.left(3);
    if (!IsCommand(prefix))
        return;
    // Set before the forum object is checked, so a recognised command gives 0 even when it cannot
    // run; other links leave result as it was.
    result = 0;
    if (!g_pTiebaOperate)
        return;
    const std::optional<Outcome> outcome = Run(*g_pTiebaOperate, prefix, url.mid(3));
    if (outcome)
        CoreLog(QString::fromUtf8(outcome->code == QLatin1String("0") ? outcome->success : outcome->failure));
}
