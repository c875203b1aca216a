#include <gui/LogLinkCommands.h>

#include <gui/ExplorerLog.h>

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
    const char* verb;  // what the retry names: "删除", "封禁", "拉黑"
};

const char* const DELETED = "<font color=green>删除成功！</font>";
const char* const NOT_DELETED = "<font color=red>删除失败！</font>";
const char* const BANNED = "<font color=green>封禁成功！</font>";
const char* const NOT_BANNED = "<font color=red>封禁失败！</font>";
const char* const DEFRIENDED = "<font color=green>拉黑成功！</font>";
const char* const NOT_DEFRIENDED = "<font color=red>拉黑失败！</font>";
const char* const DELETE = "删除";
const char* const BAN = "封禁";
const char* const DEFRIEND = "拉黑";
const QLatin1String RED("<font color=red>");
const QLatin1String FONT_END("</font>");

bool ClientBanInterface()
{
    return g_pKvnCoreConfig && g_pKvnCoreConfig->m_clientBanInterface.m_value == 1;
}

// Nothing when the link holds too few fields for its command.
std::optional<Outcome> Run(CTiebaOperate& forum, const QString& prefix, const QString& rest)
{
    if (prefix == QLatin1String("dt:"))
        return Outcome{forum.DeleteThread(rest), DELETED, NOT_DELETED, DELETE};
    if (prefix == QLatin1String("df:"))
        return Outcome{forum.Defriend(rest), DEFRIENDED, NOT_DEFRIENDED, DEFRIEND};

    QStringList fields;
    SplitString(fields, rest, QStringLiteral(","));
    if (fields.size() < 2)
        return std::nullopt;
    if (prefix == QLatin1String("dp:"))
        return Outcome{forum.DeletePost(fields[0], fields[1]), DELETED, NOT_DELETED, DELETE};
    if (prefix == QLatin1String("dl:"))
        return Outcome{forum.DeleteLZL(fields[0], fields[1]), DELETED, NOT_DELETED, DELETE};
    const QString& user = fields[0];
    const QString& pid = fields[1];
    const QString code = ClientBanInterface() || pid.isEmpty() ? forum.BanIDClient(user) : forum.BanID(user, pid);
    return Outcome{code, BANNED, NOT_BANNED, BAN};
}

bool IsCommand(const QString& prefix)
{
    for (const char* command : {"dt:", "dp:", "dl:", "bd:", "df:"}) {
        if (prefix == QLatin1String(command))
            return true;
    }
    return false;
}

// The item a line names before its retry link: the thread link with the
// floor ("<a ...>title</a> 5楼"), or the user after a leading "封禁 " or
// "拉黑 "; the red error part and the time stamp are left out. Empty when
// the line does not have that shape.
QString ItemOfLine(const QString& line, const QString& url)
{
    const qsizetype link = line.indexOf(QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QLatin1Char('"'));
    // "HH:MM:SS " before the entry.
    constexpr qsizetype STAMP = 9;
    if (link <= STAMP)
        return QString();
    QString item = line.mid(STAMP, link - STAMP);
    const qsizetype error = item.lastIndexOf(RED);
    if (error > 0)
        item.truncate(error);
    if (item.startsWith(RED)) {
        const qsizetype end = item.indexOf(FONT_END);
        item.remove(0, end < 0 ? item.size() : end + FONT_END.size());
    }
    return item.trimmed();
}

// The item of the link's line in the log on screen.
QString ItemOfLink(const QString& url)
{
    // Links are clicked in the window's log; the CLI's has none to click.
    const auto* log = dynamic_cast<const CExplorerLog*>(g_pLog);
    return log ? ItemOfLine(log->Document().LineWithLink(url), url) : QString();
}

// "重试删除 <item>：删除成功！", or the bare result when the item is unknown.
QString ResultEntry(const Outcome& outcome, const QString& item)
{
    const bool succeeded = outcome.code == QLatin1String("0");
    const QString result = QString::fromUtf8(succeeded ? outcome.success : outcome.failure);
    if (item.isEmpty())
        return result;
    const QString colour = succeeded ? QStringLiteral("<font color=green>") : QString(RED);
    QString entry = colour + QStringLiteral("重试") + QString::fromUtf8(outcome.verb) + QStringLiteral(" </font>") + item +
                    colour + QStringLiteral("：") + result.mid(colour.size());
    if (!succeeded) {
        // The failure without its closing tag, then the service's words.
        entry.chop(FONT_END.size());
        entry += QStringLiteral("错误代码：") + outcome.code.toHtmlEscaped() + QLatin1Char('(') +
                 GetTiebaErrorText(outcome.code) + QLatin1Char(')') + FONT_END;
    }
    return entry;
}

} // namespace

void RunLogLinkCommand(const QString& url, int& result)
{
    const QString prefix = url.left(3);
    if (!IsCommand(prefix))
        return;
    result = 0;
    if (!g_pTiebaOperate)
        return;
    // Read before the request: the result's own line must not be taken for it.
    const QString item = ItemOfLink(url);
    const std::optional<Outcome> outcome = Run(*g_pTiebaOperate, prefix, url.mid(3));
    if (outcome)
        CoreLog(ResultEntry(*outcome, item));
}
