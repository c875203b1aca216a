// The sub-post reader: the JSON answer the post page loads its sub-posts from.

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include "JsonReader.h"

#include <helper/Encoding.h>
#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>

#include <QDateTime>

namespace {

const QString LZL_DUMP_FILE = QStringLiteral("lzl.txt");

// The floor of the post the sub-posts hang under; empty when it was not read with them.
QString FloorOf(const std::vector<PostInfo>& posts, const QString& pid)
{
    for (const PostInfo& post : posts) {
        if (post.pid == pid)
            return post.floor;
    }
    return {};
}

// False when the element is no sub-post record or names no sub-post.
bool ReadLzl(const rapidjson::Value& element, const rapidjson::Value* users, LzlInfo& lzl)
{
    if (!element.IsObject())
        return false;
    lzl.commentId = JsonReader::Text(element, "comment_id");
    if (lzl.commentId.isEmpty())
        return false;

    lzl.rawSource = JsonReader::Compact(element);
    lzl.authorName = JsonReader::Text(element, "username");
    lzl.authorId = JsonReader::Text(element, "user_id");
    // An author missing from the user list keeps empty display fields.
    const rapidjson::Value* user = users ? JsonReader::Member(*users, lzl.authorId.toUtf8().constData()) : nullptr;
    if (user) {
        lzl.authorNameShow = JsonReader::Text(*user, "nickname");
        lzl.authorPortraitUrl = Service().PortraitUrl(JsonReader::Text(*user, "portrait"));
    }
    lzl.createTime = JsonReader::Int64(element, "now_time");
    lzl.content = JsonReader::Text(element, "content");
    if (JsonReader::Text(element, "ptype") == QLatin1String("1"))
        lzl.content += TiebaClawerWeb::LzlVoicePlayerHtml(JsonReader::Text(element, "during_time").toUInt());
    return true;
}

} // namespace

QString TiebaClawerWeb::LzlVoicePlayerHtml(unsigned seconds)
{
    return QStringLiteral("\r\n<div class=\"voice_player voice_player_mini voice_player_lzl\"><a "
                          "class=\"voice_player_inner\" href=\"#\"><span class=\"before\">&nbsp;</span><span "
                          "class=\"middle\"><span class=\"speaker speaker_animate\">&nbsp;</span><span class=\"time\" "
                          "style=\"width: 65px;\"><span class=\"second\">")
           + QString::number(seconds)
           + QStringLiteral("</span>\"</span></span><span class=\"after\">&nbsp;</span></a></div>");
}

void TiebaClawerWeb::ParseLzls(const QString& answer, const QString& tid, const std::vector<PostInfo>& posts,
                               std::vector<LzlInfo>& lzls)
{
    lzls.clear();
    rapidjson::Document root;
    if (!JsonReader::ParseObject(answer, root))
        return;
    const rapidjson::Value& data = JsonReader::Get(root, "data");
    const rapidjson::Value* comments = JsonReader::ObjectMember(data, "comment_list");
    if (!comments)
        return;
    const rapidjson::Value* users = JsonReader::ObjectMember(data, "user_list");

    // Each member is named by the id of the post its sub-posts hang under.
    for (const auto& postComments : comments->GetObject()) {
        const rapidjson::Value* infos = JsonReader::ArrayMember(postComments.value, "comment_info");
        if (!infos)
            continue;
        const QString floor = FloorOf(
            posts, QString::fromUtf8(postComments.name.GetString(),
                                     static_cast<qsizetype>(postComments.name.GetStringLength())));
        for (const rapidjson::Value& element : infos->GetArray()) {
            LzlInfo lzl;
            if (!ReadLzl(element, users, lzl))
                continue;
            lzl.tid = tid;
            lzl.floor = floor;
            lzls.push_back(std::move(lzl));
        }
    }
}

bool TiebaClawerWeb::GetLzls(const QString& fid, const QString& tid, const QString& page,
                             const std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls)
{
    const QString answer = HTTPGet(*Service().m_webHost + QStringLiteral("/p/totalComment?t=")
                                   + QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral("&tid=")
                                   + EncodeURI(tid) + QStringLiteral("&fid=") + EncodeURI(fid)
                                   + QStringLiteral("&pn=") + EncodeURI(page) + QStringLiteral("&see_lz=0"));
    // Kept whole, readable or not: the last answer is the trace a user sends in.
    WriteString(answer, LZL_DUMP_FILE);
    ParseLzls(answer, tid, posts, lzls);
    return answer != HTTP_TIMEOUT_TEXT;
}
