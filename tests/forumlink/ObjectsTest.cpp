// Forum objects as the operation engine keeps them: copies owned through a
// TBObject pointer, and copies made by vectors.

#include <forumlink/TBObject.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks that a forum object survives being copied into a pointer to its TBObject base and being
// copied or moved inside a growing vector. The first test reads kind and content of a filled
// PostInfo through the base, then casts it back and compares its members; the second pins how
// GetContent builds its text for threads and sub-posts. Neither needs a server or settings.
TEST(Objects, CopyOwnedThroughTheBaseKeepsKindMembersAndContent)
{
    PostInfo post;
    post.rawSource = QStringLiteral("<div class=\"l_post\">");
    post.tid = QStringLiteral("77");
    post.authorName = QStringLiteral("poster");
    post.authorNameShow = QStringLiteral("楼主");
    post.authorId = QStringLiteral("11");
    post.authorPortraitUrl = QStringLiteral("http://portrait.test/p");
    post.createTime = 1483574580;
    post.pid = QStringLiteral("9001");
    post.floor = QStringLiteral("1");
    post.levelId = QStringLiteral("12");
    post.content = QStringLiteral("正文\r\n");

    // Destroyed through the base: ASan reports the added members if that leaks.
    const std::unique_ptr<TBObject> owned = std::make_unique<PostInfo>(post);
    EXPECT_EQ(owned->objectType, TBObject::POST_OBJECT);
    EXPECT_EQ(owned->GetContent(), QStringLiteral("正文\r\n"));

    // Vectors copy and move their elements freely.
    std::vector<PostInfo> posts(1);
    // The cast is valid because owned was made as a PostInfo above. It brings the added members
    // (pid, floor, levelId, content) back into the copy.
    posts[0] = static_cast<const PostInfo&>(*owned);
    // Growing from 1 to 40 elements normally reallocates, so posts[0] is moved before it is
    // compared. A reference taken earlier could dangle.
    posts.resize(40);
    const PostInfo& copy = posts[0];
    EXPECT_EQ(copy.rawSource, post.rawSource);
    EXPECT_EQ(copy.tid, post.tid);
    EXPECT_EQ(copy.authorName, post.authorName);
    EXPECT_EQ(copy.authorNameShow, post.authorNameShow);
    EXPECT_EQ(copy.authorId, post.authorId);
    EXPECT_EQ(copy.authorPortraitUrl, post.authorPortraitUrl);
    EXPECT_EQ(copy.createTime, post.createTime);
    EXPECT_EQ(copy.pid, post.pid);
    EXPECT_EQ(copy.floor, post.floor);
    EXPECT_EQ(copy.levelId, post.levelId);
    EXPECT_EQ(copy.content, post.content);
    EXPECT_EQ(posts[39].objectType, TBObject::POST_OBJECT);
    EXPECT_EQ(posts[39].createTime, 0);
}

TEST(Objects, ContentRulesSee)
{
    ThreadInfo thread;
    thread.title = QStringLiteral("标题");
    // The line break follows the title even while the summary is empty.
    EXPECT_EQ(thread.GetContent(), QStringLiteral("标题\r\n"));
    thread.summary = QStringLiteral("摘要");
    EXPECT_EQ(thread.GetContent(), QStringLiteral("标题\r\n摘要"));

    LzlInfo lzl;
    lzl.content = QStringLiteral("楼中楼");
    const std::unique_ptr<TBObject> owned = std::make_unique<LzlInfo>(lzl);
    EXPECT_EQ(owned->objectType, TBObject::LZL_OBJECT);
    EXPECT_EQ(owned->GetContent(), QStringLiteral("楼中楼"));
    EXPECT_EQ(ThreadInfo().objectType, TBObject::THREAD_OBJECT);
}

} // namespace
