// The sub-post pages of one floor ("/p/comment"), for floors with more
// sub-posts than the post page's sub-post answer lists.

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include "JsonReader.h"
#include "TiebaClawerWebRecord.h"

#include <helper/Encoding.h>
#include <helper/HTTPHelper.h>
#include <helper/StringHelper.h>

#include <QStringList>

namespace {

const QString ITEM_MARKER = QStringLiteral("<li class=\"lzl_single_post");
const QString PAGER_MARKER = QStringLiteral("<li class=\"lzl_li_pager");
const QString CONTENT_MARKER = QStringLiteral("<span class=\"lzl_content_main\">");

// The content span's own text: sub-posts may hold spans of their own
// (smileys, mentions), so the span ends at the close that balances it.
QString ReadContent(const QString& item)
{
    const qsizetype start = item.indexOf(CONTENT_MARKER);
    if (start < 0)
        return {};
    const qsizetype body = start + CONTENT_MARKER.size();
    int depth = 1;
    for (qsizetype at = body; at < item.size();) {
        const qsizetype open = item.indexOf(QStringLiteral("<span"), at);
        const qsizetype close = item.indexOf(QStringLiteral("</span>"), at);
        if (close < 0)
            return {};
        if (open >= 0 && open < close) {
            ++depth;
            at = open + 5;
            continue;
        }
        if (--depth == 0)
            return item.mid(body, close - body).trimmed();
        at = close + 7;
    }
    return {};
}

// False when the item's record is unreadable or names no sub-post.
bool ReadItem(const QString& item, const QString& tid, const PostInfo& post, LzlInfo& lzl)
{
    rapidjson::Document record;
    if (!TiebaClawerWebRecord::Read(item, record))
        return false;
    lzl.commentId = TiebaClawerWebRecord::Id(record, "spid");
    if (lzl.commentId.isEmpty())
        return false;
    lzl.rawSource = item;
    lzl.tid = tid;
    lzl.floor = post.floor;
    lzl.authorName = TiebaClawerWebRecord::String(record, "user_name");
    lzl.authorNameShow = TiebaClawerWebRecord::String(record, "showname");
    // These pages carry no user id; the portrait tells the author apart.
    lzl.authorId = QStringLiteral("null");
    const QString portrait = TiebaClawerWebRecord::String(record, "portrait");
    if (!portrait.isEmpty())
        lzl.authorPortraitUrl = Service().PortraitUrl(portrait);
    lzl.createTime = TiebaClawerWebRecord::ServiceTime(
        GetStringBetween(item, QStringLiteral("<span class=\"lzl_time\">"), QStringLiteral("</span>")), true);
    lzl.content = HTMLDecodeCharRefs(ReadContent(item));
    return true;
}

} // namespace

TiebaClawer::GetPostsResult TiebaClawerWeb::ParseFloorLzls(const QString& page, const QString& tid,
                                                           const PostInfo& post, std::vector<LzlInfo>& lzls)
{
    lzls.clear();
    QStringList items;
    // The pager item closes the list; nothing after it is a sub-post.
    const qsizetype pager = page.indexOf(PAGER_MARKER);
    SplitString(items, pager < 0 ? page : page.left(pager), ITEM_MARKER);
    for (qsizetype i = 1; i < items.size(); ++i) {
        LzlInfo lzl;
        if (ReadItem(items[i], tid, post, lzl))
            lzls.push_back(std::move(lzl));
    }
    // Every page asked for lists sub-posts: one without any readable item is
    // a layout this reader does not know.
    return lzls.empty() ? POSTS_UNAVAILABLE : POSTS_OK;
}

TiebaClawer::GetPostsResult TiebaClawerWeb::GetFloorLzls(const QString& /*fid*/, const QString& tid,
                                                         const PostInfo& post, int page, std::vector<LzlInfo>& lzls)
{
    lzls.clear();
    const QString answer = HTTPGet(*Service().m_webHost + QStringLiteral("/p/comment?tid=") + EncodeURI(tid)
                                   + QStringLiteral("&pid=") + EncodeURI(post.pid) + QStringLiteral("&pn=")
                                   + QString::number(page));
    if (answer == HTTP_TIMEOUT_TEXT)
        return POSTS_TIMEOUT;
    return ParseFloorLzls(answer, tid, post, lzls);
}
