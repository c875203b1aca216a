#pragma once
// Reads a forum through the service's mobile-client API. Every other part of
// the program works on the web pages' markup, so this reader rebuilds that
// markup from the JSON content elements: keyword rules, the picture condition
// and the log then see the same text whichever reader the plan selected.

#include <forumlink/Singleton.h>
#include <forumlink/TiebaClawer.h>

#include <QString>

#include <vector>

class TiebaClawerClient : public TiebaClawer, public Singleton<TiebaClawerClient> {
    friend class Singleton<TiebaClawerClient>;

public:
    bool GetThreads(const QString& forumName, const QString& ignoreThread, std::vector<ThreadInfo>& threads) override;
    // src is a client-API post-page answer; fid is not used by this reader.
    GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page, const QString& src,
                            std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                            AdditionalThreadInfo* addition = nullptr) override;
    GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page,
                            std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                            AdditionalThreadInfo* addition = nullptr) override;
    GetPostsResult GetFloorLzls(const QString& fid, const QString& tid, const PostInfo& post, int page,
                                std::vector<LzlInfo>& lzls) override;

    // The parsing half of GetThreads, for a thread-list answer read
    // elsewhere. threads holds the listed threads; false (threads empty)
    // when src is no JSON object. An error answer, an object without a
    // list, reads as an empty list.
    static bool ParseThreadList(const QString& src, std::vector<ThreadInfo>& threads);
    // The parsing half of GetFloorLzls, for a floor answer read elsewhere.
    static GetPostsResult ParseFloorLzls(const QString& src, const QString& tid, const PostInfo& post,
                                         std::vector<LzlInfo>& lzls);

private:
    TiebaClawerClient() = default;
    ~TiebaClawerClient() override = default;
};

extern template class Singleton<TiebaClawerClient>;
