#pragma once
// Reads a forum the way a browser sees it: the thread-list page and a
// thread's post pages from the web host, cut apart at the pages' own
// markers, the JSON records the pages embed in their "data-field"
// attributes, and a page's sub-posts from the JSON endpoint the page itself
// calls. Every request is anonymous: no cookie is sent.
//
// The reader holds no state, so any number of threads may use it at once.
// Unreadable answers are kept for diagnosis in "forum.txt" (thread list) and
// "lzl.txt" (the last sub-post answer) in the working folder.

#include <forumlink/Singleton.h>
#include <forumlink/TiebaClawer.h>

#include <QString>

#include <vector>

class TiebaClawerWeb : public TiebaClawer, public Singleton<TiebaClawerWeb> {
    friend class Singleton<TiebaClawerWeb>;

public:
    // ignoreThread is the list offset ("pn"), a multiple of 50.
    bool GetThreads(const QString& forumName, const QString& ignoreThread, std::vector<ThreadInfo>& threads) override;
    // Parses a post page read earlier, then fetches its sub-posts;
    // POSTS_LZL_TIMEOUT when only those did not come.
    GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page, const QString& src,
                            std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                            AdditionalThreadInfo* addition = nullptr) override;
    // Fetches and parses a post page, then fetches its sub-posts.
    GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page,
                            std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                            AdditionalThreadInfo* addition = nullptr) override;

    // Fetches a post page without the forum id and without sub-posts.
    GetPostsResult GetPosts(const QString& tid, const QString& page, std::vector<PostInfo>& posts,
                            AdditionalThreadInfo* addition = nullptr);
    // Parses a post page without sub-posts; every other form ends here.
    // POSTS_UNAVAILABLE (posts untouched) when src holds no post blocks.
    GetPostsResult GetPosts(const QString& tid, const QString& page, const QString& src,
                            std::vector<PostInfo>& posts, AdditionalThreadInfo* addition = nullptr);
    // Fetches the sub-posts of the given posts of that page. Any failure
    // leaves lzls empty; false only when the answer timed out (an answer
    // without sub-posts is a page without them).
    bool GetLzls(const QString& fid, const QString& tid, const QString& page, const std::vector<PostInfo>& posts,
                 std::vector<LzlInfo>& lzls);

    // The parsing halves of GetThreads and GetLzls, for answers read elsewhere.
    // False when the page holds no thread-list entries, or none of them is
    // readable (threads untouched).
    static bool ParseThreadList(const QString& page, std::vector<ThreadInfo>& threads);
    // lzls holds the sub-posts of the answer; empty when it is not readable.
    static void ParseLzls(const QString& answer, const QString& tid, const std::vector<PostInfo>& posts,
                          std::vector<LzlInfo>& lzls);

    // The player the web pages show under a voice sub-post.
    static QString LzlVoicePlayerHtml(unsigned seconds);

private:
    TiebaClawerWeb() = default;
    ~TiebaClawerWeb() override = default;
};

extern template class Singleton<TiebaClawerWeb>;
