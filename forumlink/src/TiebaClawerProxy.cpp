/*
 * Forwards each reading call to the web or the client reader, whichever m_interface selects at
 * that moment. The choice is looked up anew on every call, so a change takes effect from the next
 * call while one already running finishes with its reader.
 */
#include <forumlink/TiebaClawerProxy.h>

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerWeb.h>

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
