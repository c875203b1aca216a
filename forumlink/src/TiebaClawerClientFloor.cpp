// The sub-post pages of one floor through the client API ("/c/f/pb/floor"),
// for floors with more sub-posts than the post page embeds.

#include <forumlink/TiebaClawerClient.h>

#include "ClientAnswer.h"
#include "ClientContentHtml.h"
#include "JsonReader.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>
#include <helper/HTTPHelper.h>


namespace {

// The fields in ascending order of their names, as the signature wants them.
QString FloorForm(const QString& tid, const QString& pid, int page)
{
    return QStringLiteral("_client_type=2&_client_version=7.0.0&from=tieba&kz=") + tid
           + QStringLiteral("&net_type=1&pid=") + pid + QStringLiteral("&pn=") + QString::number(page);
}

} // namespace

TiebaClawer::GetPostsResult TiebaClawerClient::ParseFloorLzls(const QString& src, const QString& tid,
                                                              const PostInfo& post, std::vector<LzlInfo>& lzls)
{
    lzls.clear();
    rapidjson::Document document;
    if (!ClientAnswer::ParseAccepted(src, document))
        return POSTS_UNAVAILABLE;
    const rapidjson::Value* list = JsonReader::ArrayMember(document, "subpost_list");
    if (!list)
        return POSTS_UNAVAILABLE;
    for (const rapidjson::Value& element : list->GetArray()) {
        LzlInfo lzl;
        lzl.commentId = JsonReader::Text(element, "id");
        if (lzl.commentId.isEmpty())
            continue;
        // Each sub-post of this answer carries its author whole.
        const rapidjson::Value& author = JsonReader::Get(element, "author");
        lzl.rawSource = JsonReader::Compact(element);
        lzl.tid = tid;
        lzl.floor = post.floor;
        lzl.authorId = JsonReader::Text(author, "id");
        lzl.authorName = JsonReader::Text(author, "name");
        lzl.authorNameShow = JsonReader::Text(author, "name_show");
        lzl.authorPortraitUrl = Service().PortraitUrl(JsonReader::Text(author, "portrait"));
        lzl.createTime = JsonReader::Int64(element, "time");
        lzl.content =
            ClientContentHtml::Content(JsonReader::Member(element, "content"), ClientContentHtml::Item::SubPost);
        lzls.push_back(std::move(lzl));
    }
    return lzls.empty() ? POSTS_UNAVAILABLE : POSTS_OK;
}

TiebaClawer::GetPostsResult TiebaClawerClient::GetFloorLzls(const QString& /*fid*/, const QString& tid,
                                                            const PostInfo& post, int page,
                                                            std::vector<LzlInfo>& lzls)
{
    lzls.clear();
    const QString answer = TiebaClientHTTPPost(*Service().m_clientHost + QStringLiteral("/c/f/pb/floor"),
                                               FloorForm(tid, post.pid, page));
    if (answer == HTTP_TIMEOUT_TEXT)
        return POSTS_TIMEOUT;
    return ParseFloorLzls(answer, tid, post, lzls);
}
