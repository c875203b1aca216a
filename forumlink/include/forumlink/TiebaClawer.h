#pragma once
// The reader interface both forum readers implement.

#include <forumlink/TBObject.h>

#include <QString>

#include <vector>

class TiebaClawer {
public:
    enum GetPostsResult {
        POSTS_OK = 0,
        POSTS_TIMEOUT = 1,
        POSTS_UNAVAILABLE = 2,
        // The page was read but the answer for its sub-posts timed out: the
        // posts (and the page's facts) are filled, the sub-posts are empty,
        // and the page is not read completely.
        POSTS_LZL_TIMEOUT = 3,
    };
    // Whether the page's posts were read, whatever became of its sub-posts.
    static bool PostsRead(GetPostsResult result) { return result == POSTS_OK || result == POSTS_LZL_TIMEOUT; }

    // One page of the thread list; ignoreThread is "pn": threads to skip.
    virtual bool GetThreads(const QString& forumName, const QString& ignoreThread, std::vector<ThreadInfo>& threads) = 0;
    // Parses a page read earlier (normally AdditionalThreadInfo::pageSource).
    virtual GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page, const QString& src,
                                    std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                                    AdditionalThreadInfo* addition = nullptr) = 0;
    // Fetches and parses page "page" (1 = first) of the thread.
    virtual GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page,
                                    std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                                    AdditionalThreadInfo* addition = nullptr) = 0;

protected:
    // Instances are never deleted through this interface.
    ~TiebaClawer() = default;
};
