// The thread-list reader: one page of a forum's thread list.

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include "TiebaClawerWebRecord.h"

#include <helper/Encoding.h>
#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

#include <QStringList>

namespace {

const QString ENTRY_MARKER = QStringLiteral("<li class=\" j_thread_list");
const QString LIST_END_MARKER = QStringLiteral("<div class=\"thread_list_bottom");
const QString FORUM_DUMP_FILE = QStringLiteral("forum.txt");

// The title link may wrap part of the title in markup (topic tags); the
// title itself is plain text, as the link's title attribute shows it.
QString WithoutTags(const QString& html)
{
    QString text;
    text.reserve(html.size());
    qsizetype pos = 0;
    while (pos < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), pos);
        if (open < 0) {
            text += QStringView(html).mid(pos);
            break;
        }
        text += QStringView(html).mid(pos, open - pos);
        const qsizetype close = html.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        pos = close + 1;
    }
    return text;
}

// False when the entry's data record is unreadable or names no thread.
bool ReadThread(const QString& piece, ThreadInfo& thread)
{
    rapidjson::Document record;
    if (!TiebaClawerWebRecord::Read(piece, record))
        return false;
    thread.tid = TiebaClawerWebRecord::Id(record, "id");
    if (thread.tid.isEmpty())
        return false;

    thread.rawSource = piece;
    thread.authorName = TiebaClawerWebRecord::String(record, "author_name");
    thread.authorNameShow = GetStringBetween(piece, QStringLiteral(" title=\"主题作者: "), QStringLiteral("\""));
    thread.authorId = GetStringBetween(piece, QStringLiteral("&quot;user_id&quot;:"), QStringLiteral("}"));
    thread.createTime = 0;  // the list shows no creation time

    thread.replyNum = TiebaClawerWebRecord::Count(record, "reply_num");
    thread.title = HTMLUnescape(
        WithoutTags(GetStringBetween(piece, QStringLiteral("class=\"j_th_tit \">"), QStringLiteral("</a>"))));
    thread.summary =
        HTMLUnescape(
            GetStringBetween(piece, QStringLiteral("threadlist_abs_onlyline \">"), QStringLiteral("</div>")).trimmed())
        + QStringLiteral("\r\n")
        + GetStringBetween2(piece, QStringLiteral("<ul class=\"threadlist_media"), QStringLiteral("</ul>"));
    thread.lastReplyer = GetStringBetween(piece, QStringLiteral("title=\"最后回复人: "), QStringLiteral("\""));
    return true;
}

} // namespace

bool TiebaClawerWeb::ParseThreadList(const QString& page, std::vector<ThreadInfo>& threads)
{
    QStringList pieces;
    SplitString(pieces, page, ENTRY_MARKER);
    if (pieces.size() < 2)
        return false;
    // The last entry runs into the page's footer; the list ends at the pager.
    pieces.last() = GetStringBefore(pieces.last(), LIST_END_MARKER);

    std::vector<ThreadInfo> read;
    read.reserve(static_cast<size_t>(pieces.size() - 1));
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        ThreadInfo thread;
        if (ReadThread(pieces[i], thread))
            read.push_back(std::move(thread));
    }
    // Entries without one readable record are a page gone wrong, not a
    // forum without threads: a pass over it would judge nothing and say so
    // as if all were quiet.
    if (read.empty())
        return false;
    threads = std::move(read);
    return true;
}

bool TiebaClawerWeb::GetThreads(const QString& forumName, const QString& ignoreThread,
                                std::vector<ThreadInfo>& threads)
{
    const QString page = HTTPGet(*Service().m_webHost + QStringLiteral("/f?ie=UTF-8&kw=") + EncodeURI(forumName)
                                 + QStringLiteral("&pn=") + EncodeURI(ignoreThread));
    if (ParseThreadList(page, threads))
        return true;
    if (page != HTTP_TIMEOUT_TEXT)
        WriteString(page, FORUM_DUMP_FILE);
    return false;
}
