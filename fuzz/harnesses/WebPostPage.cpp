// The web reader's post page (the floors, without the sub-post request).

#include <FuzzSupport.h>

#include <forumlink/TiebaClawerWeb.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = fuzz::Utf8Text(data, size);
    std::vector<PostInfo> posts(1);
    posts.front().pid = QStringLiteral("kept");
    AdditionalThreadInfo addition;
    addition.fid = QStringLiteral("fid");
    const TiebaClawer::GetPostsResult result =
        TiebaClawerWeb::GetInstance().GetPosts(QStringLiteral("123"), QStringLiteral("1"), page, posts, &addition);
    // A page is read when it holds a floor and one of its floors reads: a
    // page of floors none of which reads is a layout the reader does not
    // know, which must show as a failed read.
    const bool hasFloors = page.contains(QStringLiteral("<div class=\"l_post"));
    fuzz::Expect("a page without a floor is never read", result != TiebaClawer::POSTS_OK || hasFloors);
    fuzz::Expect("a page read has a post", result != TiebaClawer::POSTS_OK || !posts.empty());
    if (result != TiebaClawer::POSTS_OK) {
        fuzz::Expect("an unreadable page is unavailable", result == TiebaClawer::POSTS_UNAVAILABLE);
        fuzz::Expect("an unavailable page leaves the posts alone",
                     posts.size() == 1 && posts.front().pid == QStringLiteral("kept"));
        return 0;
    }
    fuzz::Expect("the page source is kept for the later pages", addition.pageSource == page);
    for (const PostInfo& post : posts) {
        fuzz::ExpectEqual("every post belongs to the thread asked for", QStringLiteral("123"), post.tid);
        bool number = false;
        post.pid.toULongLong(&number);
        fuzz::Expect("every post read has a numeric id", number);
        (void)post.GetContent();
    }
    return 0;
}
