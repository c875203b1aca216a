#pragma once
// Forwards every read to the reader the plan chose (0 web pages, 1 client API).
// The scan engine, the forum explorer and the core configuration reach the
// readers only through this one instance.

#include <forumlink/Singleton.h>
#include <forumlink/TiebaClawer.h>

#include <atomic>

class TiebaClawerProxy : public TiebaClawer, public Singleton<TiebaClawerProxy> {
    friend class Singleton<TiebaClawerProxy>;

public:
    enum ClawerInterface { WEB_INTERFACE = 0, CLIENT_INTERFACE = 1 };

    // Throws std::invalid_argument("No interface") for any other selector.
    TiebaClawer& GetImplement();

    bool GetThreads(const QString& forumName, const QString& ignoreThread, std::vector<ThreadInfo>& threads) override;
    GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page, const QString& src,
                            std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                            AdditionalThreadInfo* addition = nullptr) override;
    GetPostsResult GetPosts(const QString& fid, const QString& tid, const QString& page,
                            std::vector<PostInfo>& posts, std::vector<LzlInfo>& lzls,
                            AdditionalThreadInfo* addition = nullptr) override;
    GetPostsResult GetFloorLzls(const QString& fid, const QString& tid, const PostInfo& post, int page,
                                std::vector<LzlInfo>& lzls) override;

    // The id of the thread's opening post as the list entry it was read from
    // names it ("first_post_id"), whichever reader read the entry; empty
    // when the entry names none (a thread made by hand, an older page).
    static QString FirstPostId(const ThreadInfo& thread);
    // How many sub-posts the floor has, as the page it was read from says
    // ("comment_num" of its record, "sub_post_number" of the client's
    // answer), whichever reader read it; 0 when the page does not say.
    static int SubPostCount(const PostInfo& post);

    // Written only by the current core configuration after each change and
    // read by every request thread; a change affects the next call, calls
    // already running finish on the reader they started with.
    std::atomic<int> m_interface{WEB_INTERFACE};

private:
    TiebaClawerProxy() = default;
    ~TiebaClawerProxy() override = default;
};

extern template class Singleton<TiebaClawerProxy>;
