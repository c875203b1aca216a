// The thread list read through the client API.

#include <forumlink/TiebaClawerClient.h>

#include "ClientContentHtml.h"
#include "JsonReader.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaOperate.h>

namespace {

// The client API counts pages of 50 threads from 1; callers pass the web
// list's offset ("pn", threads to skip).
int ListPage(const QString& offset)
{
    // Whole division maps "0" to page 1, and both "50" and "75" to page 2. Empty or non-numeric
    // text converts to 0 and so asks for the first page.
    return offset.toInt() / 50 + 1;
}

// The fields stand in ascending order of name and forumName goes in unencoded, as
// TiebaClientHTTPPost needs for its signature; a new field must be inserted at its sorted place.
QString ThreadListForm(const QString& forumName, int page)
{
    return QStringLiteral("_client_type=2&_client_version=5.7.0&from=tieba&kw=") + forumName
           + QStringLiteral("&net_type=1&pn=") + QString::number(page)
           + QStringLiteral("&q_type=2&rn=50&st_type=tb_forumlist&with_group=0");
}

// Takes the first element only; further ones are ignored.
QString AbstractText(const rapidjson::Value& thread)
{
    const rapidjson::Value* abstract = JsonReader::ArrayMember(thread, "abstract");
    if (!abstract || abstract->Empty())
        return {};
    return JsonReader::Text((*abstract)[0], "text");
}

ThreadInfo ReadThread(const rapidjson::Value& element)
{
    ThreadInfo thread;
    thread.rawSource = JsonReader::Compact(element);
    thread.tid = JsonReader::Text(element, "tid");
    // Refers into the parsed document, or to a JSON null when there is no author, in which case
    // the author fields below come out empty.
    const rapidjson::Value& author = JsonReader::Get(element, "author");
    thread.authorName = JsonReader::Text(author, "name");
    thread.authorNameShow = JsonReader::Text(author, "name_show");
    thread.authorId = JsonReader::Text(author, "id");
    thread.authorPortraitUrl = Service().PortraitUrl(JsonReader::Text(author, "portrait"));
    thread.createTime = JsonReader::Int64(element, "create_time");
    thread.replyNum = JsonReader::Text(element, "reply_num");
    thread.title = JsonReader::Text(element, "title");
    // The line break is added even when the abstract, the media or both are empty, so the summary
    // is never an empty string.
    thread.summary = AbstractText(element) + QStringLiteral("\r\n")
                     + ClientContentHtml::ThreadMedia(JsonReader::Member(element, "media"));
    thread.lastReplyer = JsonReader::Text(JsonReader::Get(element, "last_replyer"), "name");
    return thread;
}

} // namespace

bool TiebaClawerClient::ParseThreadList(const QString& src, std::vector<ThreadInfo>& threads)
{
    threads.clear();
    rapidjson::Document document;
    if (!JsonReader::ParseObject(src, document))
        return false;
    // An error answer is an object without "thread_list": an empty page, not a failure.
    const rapidjson::Value* list = JsonReader::ArrayMember(document, "thread_list");
    if (!list)
        return true;
    for (const rapidjson::Value& element : list->GetArray()) {
        if (JsonReader::Member(element, "tid"))
            threads.push_back(ReadThread(element));
    }
    // Entries none of which is readable are a broken answer, not an empty page.
    return !threads.empty() || list->Empty();
}

// ignoreThread is the web list's offset as text, not a thread id. An answer that is not a JSON
// object makes this return false.
bool TiebaClawerClient::GetThreads(const QString& forumName, const QString& ignoreThread,
                                   std::vector<ThreadInfo>& threads)
{
    return ParseThreadList(TiebaClientHTTPPost(*Service().m_clientHost + QStringLiteral("/c/f/frs/page"),
                                               ThreadListForm(forumName, ListPage(ignoreThread))),
                           threads);
}
