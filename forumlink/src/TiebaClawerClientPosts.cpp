// Post pages read through the client API, with the sub-posts the answer embeds.

#include <forumlink/TiebaClawerClient.h>

#include "ClientAnswer.h"
#include "ClientContentHtml.h"
#include "JsonReader.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>
#include <helper/HTTPHelper.h>

#include <QHash>

#include <algorithm>

template class Singleton<TiebaClawerClient>;

namespace {

// 30 floors a page, as on the web pages, with up to 3 sub-posts embedded per floor.
QString PostPageForm(const QString& tid, const QString& page)
{
    return QStringLiteral("_client_type=2&_client_version=7.0.0&back=0&floor_rn=3&from=tieba&kz=") + tid
           + QStringLiteral("&mark=0&net_type=1&pn=") + page
           + QStringLiteral("&rn=30&st_type=tb_bookmarklist&with_floor=1");
}

// The page's authors by user id. The service lists every author of the page
// in "user_list"; should one be missing all the same, its items are kept with
// empty author fields instead of being dropped, so no post escapes the rules.
class UserList {
public:
    explicit UserList(const rapidjson::Value& page)
    {
        if (const rapidjson::Value* users = JsonReader::ArrayMember(page, "user_list")) {
            for (const rapidjson::Value& user : users->GetArray())
                m_users.insert(JsonReader::Text(user, "id"), &user);
        }
    }

    // The user, or null when the id is not listed.
    const rapidjson::Value* Find(const QString& id) const
    {
        return m_users.value(id, nullptr);
    }

private:
    QHash<QString, const rapidjson::Value*> m_users;
};

// The author members every item shares, read from the item's "author_id".
void ReadAuthor(TBObject& item, const rapidjson::Value& element, const UserList& users)
{
    item.rawSource = JsonReader::Compact(element);
    item.authorId = JsonReader::Text(element, "author_id");
    item.createTime = JsonReader::Int64(element, "time");
    const rapidjson::Value* user = users.Find(item.authorId);
    if (!user)
        return;
    item.authorName = JsonReader::Text(*user, "name");
    item.authorNameShow = JsonReader::Text(*user, "name_show");
    item.authorPortraitUrl = Service().PortraitUrl(JsonReader::Text(*user, "portrait"));
}

QString Signature(const rapidjson::Value& post)
{
    const rapidjson::Value* signature = JsonReader::ObjectMember(post, "signature");
    const rapidjson::Value* content = signature ? JsonReader::ArrayMember(*signature, "content") : nullptr;
    if (!content || content->Empty() || !JsonReader::Member((*content)[0], "text"))
        return {};
    return QStringLiteral("\r\n") + JsonReader::Text((*content)[0], "text");
}

PostInfo ReadPost(const rapidjson::Value& element, const QString& tid, const UserList& users)
{
    PostInfo post;
    ReadAuthor(post, element, users);
    post.tid = tid;
    post.pid = JsonReader::Text(element, "id");
    post.floor = JsonReader::Text(element, "floor");
    const rapidjson::Value* user = users.Find(post.authorId);
    post.levelId = user ? JsonReader::Text(*user, "level_id") : QString();
    if (post.levelId.isEmpty())
        post.levelId = QStringLiteral("1");
    post.content = ClientContentHtml::Content(JsonReader::Member(element, "content"), ClientContentHtml::Item::Post)
                   + Signature(element);
    return post;
}

void ReadSubPosts(const rapidjson::Value& post, const QString& tid, const UserList& users,
                  std::vector<LzlInfo>& lzls)
{
    const rapidjson::Value* outer = JsonReader::ObjectMember(post, "sub_post_list");
    const rapidjson::Value* list = outer ? JsonReader::ArrayMember(*outer, "sub_post_list") : nullptr;
    if (!list)
        return;
    const QString floor = JsonReader::Text(post, "floor");
    for (const rapidjson::Value& element : list->GetArray()) {
        LzlInfo lzl;
        ReadAuthor(lzl, element, users);
        lzl.tid = tid;
        lzl.commentId = JsonReader::Text(element, "id");
        lzl.floor = floor;
        lzl.content = ClientContentHtml::Content(JsonReader::Member(element, "content"),
                                                 ClientContentHtml::Item::SubPost);
        lzls.push_back(std::move(lzl));
    }
}

} // namespace

TiebaClawer::GetPostsResult TiebaClawerClient::GetPosts(const QString& fid, const QString& tid, const QString& page,
                                                        std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                                                        AdditionalThreadInfo* addition)
{
    const QString answer =
        TiebaClientHTTPPost(*Service().m_clientHost + QStringLiteral("/c/f/pb/page"), PostPageForm(tid, page));
    if (answer == HTTP_TIMEOUT_TEXT)
        return POSTS_TIMEOUT;
    return GetPosts(fid, tid, page, answer, posts, lzls, addition);
}

TiebaClawer::GetPostsResult TiebaClawerClient::GetPosts(const QString& /*fid*/, const QString& tid,
                                                        const QString& /*page*/, const QString& src,
                                                        std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                                                        AdditionalThreadInfo* addition)
{
    posts.clear();
    lzls.clear();

    rapidjson::Document document;
    if (!ClientAnswer::ParseAccepted(src, document))
        return POSTS_UNAVAILABLE;

    // An answer without its floor list, or whose floors name no post, is
    // one this reader does not know, not a thread without posts: taken as
    // read, the thread would be remembered as seen and never judged.
    const rapidjson::Value* list = JsonReader::ArrayMember(document, "post_list");
    if (!list)
        return POSTS_UNAVAILABLE;
    const UserList users(document);
    posts.reserve(list->Size());
    for (const rapidjson::Value& element : list->GetArray()) {
        posts.push_back(ReadPost(element, tid, users));
        ReadSubPosts(element, tid, users, lzls);
    }
    if (!list->Empty()
        && std::none_of(posts.begin(), posts.end(), [](const PostInfo& post) { return !post.pid.isEmpty(); })) {
        posts.clear();
        lzls.clear();
        return POSTS_UNAVAILABLE;
    }

    if (addition) {
        addition->pageSource = src;
        // A page without a forum id leaves the one the caller already holds.
        const QString fid = JsonReader::Text(JsonReader::Get(document, "forum"), "id");
        if (!fid.isEmpty())
            addition->fid = fid;
        addition->totalPage = JsonReader::Text(JsonReader::Get(document, "page"), "total_page");
    }
    return POSTS_OK;
}
