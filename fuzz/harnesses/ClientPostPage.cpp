// The client reader's post page: floors and the sub-posts embedded in them.

#include <FuzzSupport.h>

#include <forumlink/TiebaClawerClient.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = fuzz::Utf8Text(data, size);
    // Both lists start with one blank item, so the emptiness check below fails if the reader
    // leaves its output untouched on a bad answer.
    std::vector<PostInfo> posts(1);
    std::vector<LzlInfo> lzls(1);
    AdditionalThreadInfo addition;
    const TiebaClawer::GetPostsResult result = TiebaClawerClient::GetInstance().GetPosts(
        QStringLiteral("9"), QStringLiteral("123"), QStringLiteral("1"), answer, posts, lzls, &addition);
    if (result != TiebaClawer::POSTS_OK) {
        // Unavailable is the one failure accepted here; any other result that is not POSTS_OK
        // fails the run.
        fuzz::Expect("an unreadable answer is unavailable", result == TiebaClawer::POSTS_UNAVAILABLE);
        fuzz::Expect("an unavailable page holds no item", posts.empty() && lzls.empty());
        return 0;
    }
    fuzz::Expect("the answer is kept for the later pages", addition.pageSource == answer);
    // The thread id must match the "123" passed in above. GetContent is called for its own sake,
    // to run it over whatever was read; its text is dropped.
    for (const PostInfo& post : posts) {
        fuzz::ExpectEqual("every post belongs to the thread asked for", QStringLiteral("123"), post.tid);
        (void)post.GetContent();
    }
    for (const LzlInfo& lzl : lzls) {
        fuzz::ExpectEqual("every sub-post belongs to the thread asked for", QStringLiteral("123"), lzl.tid);
        (void)lzl.GetContent();
    }
    return 0;
}
