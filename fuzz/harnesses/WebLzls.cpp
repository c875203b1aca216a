// The web reader's sub-post answer, for the floors of a small post page.

#include <FuzzSupport.h>

#include <forumlink/TiebaClawerWeb.h>

namespace {

std::vector<PostInfo> Floors()
{
    std::vector<PostInfo> posts;
    for (const char* pid : {"100", "101", "102"}) {
        PostInfo post;
        post.tid = QStringLiteral("123");
        post.pid = QString::fromLatin1(pid);
        // The size is read before the push, so pids 100, 101 and 102 get floors "1", "2" and "3".
        post.floor = QString::number(posts.size() + 1);
        posts.push_back(post);
    }
    return posts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<PostInfo> posts = Floors();
    // The vector goes in holding one entry that no page produced; if ParseLzls left it there, the
    // loop below would check it like a parsed one.
    std::vector<LzlInfo> lzls(1);
    TiebaClawerWeb::ParseLzls(fuzz::Utf8Text(data, size), QStringLiteral("123"), posts, lzls);
    for (const LzlInfo& lzl : lzls) {
        fuzz::ExpectEqual("every sub-post belongs to the thread asked for", QStringLiteral("123"), lzl.tid);
        fuzz::Expect("every sub-post has an id", !lzl.commentId.isEmpty());
        // An empty floor passes at once; any other must equal one of the page's, so "2" passes and
        // "4" fails.
        bool onPage = lzl.floor.isEmpty();
        for (const PostInfo& post : posts)
            onPage = onPage || post.floor == lzl.floor;
        fuzz::Expect("a sub-post's floor is one of the page's or none", onPage);
        (void)lzl.GetContent();
    }
    return 0;
}
