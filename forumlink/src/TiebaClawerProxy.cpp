#include <forumlink/TiebaClawerProxy.h>

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerWeb.h>

#include "JsonReader.h"
#include "TiebaClawerWebRecord.h"

#include <algorithm>
#include <stdexcept>

template class Singleton<TiebaClawerProxy>;

TiebaClawer& TiebaClawerProxy::GetImplement()
{
    // Relaxed order is enough because only the selector's own value is needed here; the load does
    // not order access to other data.
    switch (m_interface.load(std::memory_order_relaxed)) {
    case WEB_INTERFACE:
        return TiebaClawerWeb::GetInstance();
    case CLIENT_INTERFACE:
        return TiebaClawerClient::GetInstance();
    default:
        // Reached only when the selector holds neither known value.
        throw std::invalid_argument("No interface");
    }
}

bool TiebaClawerProxy::GetThreads(const QString& forumName, const QString& ignoreThread,
                                  std::vector<ThreadInfo>& threads)
{
    return GetImplement().GetThreads(forumName, ignoreThread, threads);
}

// Parses an answer already fetched, so src must be of the kind the currently selected reader
// understands.
TiebaClawer::GetPostsResult TiebaClawerProxy::GetPosts(const QString& fid, const QString& tid, const QString& page,
                                                       const QString& src, std::vector<PostInfo>& posts,
                                                       std::vector<LzlInfo>& lzls, AdditionalThreadInfo* addition)
{
    return GetImplement().GetPosts(fid, tid, page, src, posts, lzls, addition);
}

TiebaClawer::GetPostsResult TiebaClawerProxy::GetPosts(const QString& fid, const QString& tid, const QString& page,
                                                       std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                                                       AdditionalThreadInfo* addition)
{
    return GetImplement().GetPosts(fid, tid, page, posts, lzls, addition);
}

QString TiebaClawerProxy::FirstPostId(const ThreadInfo& thread)
{
    // The client reader keeps the entry as compact JSON, the web reader the
    // entry's HTML with the record in its data-field attribute.
    rapidjson::Document entry;
    QString id;
    if (thread.rawSource.startsWith(QLatin1Char('{')) && JsonReader::ParseObject(thread.rawSource, entry))
        id = JsonReader::Text(entry, "first_post_id");
    else if (TiebaClawerWebRecord::Read(thread.rawSource, entry))
        id = TiebaClawerWebRecord::Id(entry, "first_post_id");
    // It goes into a moderation form as it stands: only an id may.
    const bool digits = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return digits && id != QLatin1String("0") ? id : QString();
}

TiebaClawer::GetPostsResult TiebaClawerProxy::GetFloorLzls(const QString& fid, const QString& tid,
                                                           const PostInfo& post, int page,
                                                           std::vector<LzlInfo>& lzls)
{
    return GetImplement().GetFloorLzls(fid, tid, post, page, lzls);
}

int TiebaClawerProxy::SubPostCount(const PostInfo& post)
{
    rapidjson::Document record;
    if (post.rawSource.startsWith(QLatin1Char('{')) && JsonReader::ParseObject(post.rawSource, record))
        return JsonReader::Text(record, "sub_post_number").toInt();
    if (!TiebaClawerWebRecord::Read(post.rawSource, record))
        return 0;
    return TiebaClawerWebRecord::Count(JsonReader::Get(record, "content"), "comment_num").toInt();
}
