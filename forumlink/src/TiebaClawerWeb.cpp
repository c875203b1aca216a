// The fetching forms of the post-page reader; they end in the parsing forms.

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include <helper/Encoding.h>
#include <helper/HTTPHelper.h>

template class Singleton<TiebaClawerWeb>;

namespace {

// The ids come from pages and user input: encoded, they can only ever name
// a thread, never change the path or add a query parameter.
QString PostPageUrl(const QString& tid, const QString& page)
{
    return *Service().m_webHost + QStringLiteral("/p/") + EncodeURI(tid) + QStringLiteral("?pn=") + EncodeURI(page);
}

} // namespace

TiebaClawer::GetPostsResult TiebaClawerWeb::GetPosts(const QString& fid, const QString& tid, const QString& page,
                                                     const QString& src, std::vector<PostInfo>& posts,
                                                     std::vector<LzlInfo>& lzls, AdditionalThreadInfo* addition)
{
    const GetPostsResult result = GetPosts(tid, page, src, posts, addition);
    if (result == POSTS_OK && !GetLzls(fid, tid, page, posts, lzls))
        return POSTS_LZL_TIMEOUT;
    return result;
}

TiebaClawer::GetPostsResult TiebaClawerWeb::GetPosts(const QString& fid, const QString& tid, const QString& page,
                                                     std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                                                     AdditionalThreadInfo* addition)
{
    const QString source = HTTPGet(PostPageUrl(tid, page) + QStringLiteral("&fid=") + EncodeURI(fid));
    if (source == HTTP_TIMEOUT_TEXT)
        return POSTS_TIMEOUT;
    return GetPosts(fid, tid, page, source, posts, lzls, addition);
}

TiebaClawer::GetPostsResult TiebaClawerWeb::GetPosts(const QString& tid, const QString& page,
                                                     std::vector<PostInfo>& posts, AdditionalThreadInfo* addition)
{
    const QString source = HTTPGet(PostPageUrl(tid, page));
    if (source == HTTP_TIMEOUT_TEXT)
        return POSTS_TIMEOUT;
    return GetPosts(tid, page, source, posts, addition);
}
