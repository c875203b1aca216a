// The thread list read through the client API.

#include <forumlink/TiebaClawerClient.h>

#include "ClientContentHtml.h"
#include "ClientJson.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>

namespace {

// The client API counts pages of 50 threads from 1; callers pass the web
// list's offset ("pn", threads to skip).
int ListPage(const QString& offset)
{
    return offset.toInt() / 50 + 1;
}

QString ThreadListForm(const QString& forumName, int page)
{
    return QStringLiteral("_client_type=2&_client_version=5.7.0&from=tieba&kw=") + forumName
           + QStringLiteral("&net_type=1&pn=") + QString::number(page)
           + QStringLiteral("&q_type=2&rn=50&st_type=tb_forumlist&with_group=0");
}

QString AbstractText(const rapidjson::Value& thread)
{
    const rapidjson::Value* abstract = ClientJson::ArrayMember(thread, "abstract");
    if (!abstract || abstract->Empty())
        return {};
    return ClientJson::Text((*abstract)[0], "text");
}

ThreadInfo ReadThread(const rapidjson::Value& element)
{
    ThreadInfo thread;
    thread.rawSource = ClientJson::Compact(element);
    thread.tid = ClientJson::Text(element, "tid");
    const rapidjson::Value& author = ClientJson::Get(element, "author");
    thread.authorName = ClientJson::Text(author, "name");
    thread.authorNameShow = ClientJson::Text(author, "name_show");
    thread.authorId = ClientJson::Text(author, "id");
    thread.authorPortraitUrl = ClientContentHtml::PortraitUrl(ClientJson::Text(author, "portrait"));
    thread.createTime = ClientJson::Int64(element, "create_time");
    thread.replyNum = ClientJson::Text(element, "reply_num");
    thread.title = ClientJson::Text(element, "title");
    thread.summary = AbstractText(element) + QStringLiteral("\r\n")
                     + ClientContentHtml::ThreadMedia(ClientJson::Member(element, "media"));
    thread.lastReplyer = ClientJson::Text(ClientJson::Get(element, "last_replyer"), "name");
    return thread;
}

} // namespace

bool TiebaClawerClient::GetThreads(const QString& forumName, const QString& ignoreThread,
                                   std::vector<ThreadInfo>& threads)
{
    const QString answer = TiebaClientHTTPPost(*Service().m_clientHost + QStringLiteral("/c/f/frs/page"),
                                               ThreadListForm(forumName, ListPage(ignoreThread)));
    threads.clear();

    rapidjson::Document document;
    if (!ClientJson::ParseObject(answer, document))
        return false;
    // An error answer is an object without "thread_list": an empty page, not a failure.
    const rapidjson::Value* list = ClientJson::ArrayMember(document, "thread_list");
    if (!list)
        return true;
    for (const rapidjson::Value& element : list->GetArray()) {
        if (ClientJson::Member(element, "tid"))
            threads.push_back(ReadThread(element));
    }
    return true;
}
