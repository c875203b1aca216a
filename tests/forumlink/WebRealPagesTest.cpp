// The web reader on answers the live service really sent: a thread-list
// page in the Bigpipe layout, a 30-floor post page and its sub-post answer.
// The single values below were read by hand from those files.

#include "ForumlinkTestSupport.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::RealPage;

// Checks what the reader makes of three captured answers: a thread list, a post page and the
// sub-posts of that page. The thread list is parsed by a static call in its own test, while the
// two post-page tests and the sub-post test share a fixture that parses the post page anew before
// each of them. The sub-post test passes the fixture's posts on to the sub-post parser, so it
// depends on that step having worked. The list, floor and sub-post tests loop over every item with
// general rules, then compare a few items with exact values. Ids and counts are held as text,
// which is why the loops test them for digits.
bool IsDecimal(const QString& text)
{
    // One or more ASCII digits are required, so an empty field fails just like one with a sign or
    // a letter.
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]+$"));
    return DIGITS.match(text).hasMatch();
}

TEST(WebRealPages, ThreadListPage)
{
    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerWeb::ParseThreadList(RealPage("threadlist-1.html"), threads));
    // A fatal check, because the fixed indexes below reach up to 49 and would run past a shorter
    // vector.
    ASSERT_EQ(threads.size(), 50u);

    for (const ThreadInfo& thread : threads) {
        SCOPED_TRACE(thread.tid.toStdString());
        EXPECT_TRUE(IsDecimal(thread.tid));
        EXPECT_TRUE(IsDecimal(thread.replyNum));
        EXPECT_TRUE(IsDecimal(thread.authorId));
        EXPECT_FALSE(thread.title.isEmpty());
        // A "<" here would mean that markup from the link leaked into the title. The rule fits
        // this page only: a title may hold a real "<", as the hand-made list page shows with "<3".
        EXPECT_FALSE(thread.title.contains(QLatin1Char('<')));
        EXPECT_FALSE(thread.authorNameShow.isEmpty());
        // One author has no user name on record; the page shows only the display name.
        if (thread.tid != QStringLiteral("6970653431")) {
            EXPECT_FALSE(thread.authorName.isEmpty());
        }
        // The search text has no closing quote, so it matches an entry whose id starts with this
        // tid. It ties each raw source to its own thread.
        EXPECT_TRUE(thread.rawSource.contains(QStringLiteral("data-tid='") + thread.tid));
    }

    // The two pinned threads come first and show no last replier.
    EXPECT_EQ(threads[0].tid, QStringLiteral("6516560787"));
    EXPECT_EQ(threads[0].title, QStringLiteral("【进吧必读】美食吧新版吧规试行办法"));
    EXPECT_TRUE(threads[0].lastReplyer.isEmpty());

    // Index 2 is the first ordinary thread after the two pinned ones, so here a last replier is
    // expected.
    const ThreadInfo& third = threads[2];
    EXPECT_EQ(third.tid, QStringLiteral("6966834291"));
    EXPECT_EQ(third.replyNum, QStringLiteral("15"));
    EXPECT_EQ(third.title, QStringLiteral("美好的一天从早餐开始，想吃面条。"));
    EXPECT_EQ(third.authorName, QStringLiteral("阿狸超可爱乐园"));
    EXPECT_EQ(third.authorNameShow, QStringLiteral("💫Loo"));
    EXPECT_EQ(third.authorId, QStringLiteral("1759402618"));
    EXPECT_EQ(third.lastReplyer, QStringLiteral("云里的名字"));
    // The summary is the abstract text, a CR LF and then the media list as raw HTML. Its start,
    // its end and its number of pictures are checked separately instead of the whole markup.
    EXPECT_TRUE(third.summary.startsWith(
        QStringLiteral("美好的一天从早餐开始，想吃面条。\r\n<ul class=\"threadlist_media j_threadlist_media clearfix\"")));
    EXPECT_TRUE(third.summary.endsWith(QStringLiteral("</ul>")));
    EXPECT_EQ(third.summary.count(QStringLiteral("bpic=\"http://tiebapic.baidu.com/")), 3);

    // A title link wrapping a topic tag: the title is what the link shows.
    EXPECT_EQ(threads[42].tid, QStringLiteral("6086392496"));
    EXPECT_EQ(threads[42].title, QStringLiteral("#吃货#美食记-"));

    EXPECT_EQ(threads[49].tid, QStringLiteral("6970954717"));
    EXPECT_EQ(threads[49].title, QStringLiteral("来吃酸菜鱼"));
    EXPECT_EQ(threads[49].lastReplyer, QStringLiteral("晴请情清"));
}

class WebRealPostPage : public ForumlinkTest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The zone must be set before the page is parsed, since floor times carry no zone and are
        // read as local time. The opening post's 19:44 gives 1437911040 in UTC+8; read as UTC it
        // would be 28800 seconds more.
        ForumlinkTest::UseForumTimeZone();
        // This overload takes the page text instead of a forum id. A fatal failure in SetUp makes
        // GoogleTest skip the test body, so the tests can rely on filled posts.
        ASSERT_EQ(TiebaClawerWeb::GetInstance().GetPosts(QStringLiteral("3922635509"), QStringLiteral("1"),
                                                         RealPage("postpage-1.html"), posts, &addition),
                  TiebaClawer::POSTS_OK);
    }
    std::vector<PostInfo> posts;
    AdditionalThreadInfo addition;
};

TEST_F(WebRealPostPage, EveryFloorWithItsAuthorTimeAndBody)
{
    ASSERT_EQ(posts.size(), 30u);
    int previousFloor = 0;
    for (const PostInfo& post : posts) {
        SCOPED_TRACE(post.floor.toStdString());
        // Floors must rise strictly but may have gaps: 30 posts end at floor 33, so three numbers
        // are missing.
        EXPECT_GT(post.floor.toInt(), previousFloor);
        previousFloor = post.floor.toInt();
        EXPECT_EQ(post.tid, QStringLiteral("3922635509"));
        EXPECT_TRUE(IsDecimal(post.pid));
        EXPECT_TRUE(IsDecimal(post.authorId));
        EXPECT_TRUE(IsDecimal(post.levelId));
        EXPECT_FALSE(post.authorName.isEmpty());
        EXPECT_EQ(post.authorNameShow, post.authorName);  // nobody on this page uses a nickname
        EXPECT_TRUE(post.authorPortraitUrl.contains(QStringLiteral("/sys/portrait/item/")));
        // Equality is allowed because the opening post itself has exactly this time.
        EXPECT_GE(post.createTime, 1437911040);  // 2015-07-26 19:44, the opening post
        // A body can end in CR LF, which is two characters, so more than two means there is
        // something besides the line end.
        EXPECT_GT(post.content.size(), 2);
        EXPECT_FALSE(post.content.contains(QStringLiteral("</cc>")));
    }

    const PostInfo& first = posts.front();
    EXPECT_EQ(first.floor, QStringLiteral("1"));
    EXPECT_EQ(first.pid, QStringLiteral("72290182661"));
    EXPECT_EQ(first.authorName, QStringLiteral("刀剑大法好"));
    EXPECT_EQ(first.authorId, QStringLiteral("1884365891"));
    EXPECT_EQ(first.levelId, QStringLiteral("10"));
    EXPECT_EQ(first.createTime, 1437911040);
    EXPECT_EQ(first.authorPortraitUrl,
              QStringLiteral("https://gss0.bdstatic.com/6LZ1dD3d1sgCo2Kml5_Y_D3/sys/portrait/item/"
                             "4324e58880e58991e5a4a7e6b395e5a5bd5170"));
    EXPECT_TRUE(first.content.startsWith(QStringLiteral(
        "先镇楼免得又删帖<img class=\"BDE_Image\" src=\"https://imgsa.baidu.com/forum/w%3D580/"
        "sign=96a5bb33758da9774e2f86238051f872/c82eb412c8fcc3ce1fc8b1339445d688d43f2060.jpg\"")));
    EXPECT_TRUE(first.content.endsWith(QStringLiteral("width=\"497\" height=\"486\">\r\n")));
    EXPECT_EQ(first.content.count(QStringLiteral("class=\"BDE_Image\"")), 3);

    // Floor 4 was deleted: the fourth post is floor 5.
    const PostInfo& fourth = posts[3];
    EXPECT_EQ(fourth.floor, QStringLiteral("5"));
    EXPECT_EQ(fourth.pid, QStringLiteral("72290432860"));
    EXPECT_EQ(fourth.authorName, QStringLiteral("DC19980424"));
    EXPECT_EQ(fourth.authorId, QStringLiteral("913427251"));
    EXPECT_EQ(fourth.levelId, QStringLiteral("11"));
    EXPECT_EQ(fourth.content, QStringLiteral("前排~\r\n"));
    // Four minutes after the opening post: 1437911040 + 240.
    EXPECT_EQ(fourth.createTime, 1437911280);  // 19:48

    EXPECT_EQ(posts.back().floor, QStringLiteral("33"));
    EXPECT_EQ(posts.back().createTime, 1437915000);  // 20:50
}

TEST_F(WebRealPostPage, PageFacts)
{
    // The forum id was read out of the page, as the call in SetUp passed none.
    EXPECT_EQ(addition.fid, QStringLiteral("867983"));
    EXPECT_EQ(addition.totalPage, QStringLiteral("1468"));
    // Comparing lengths keeps two whole pages out of a failure message.
    EXPECT_EQ(addition.pageSource.size(), RealPage("postpage-1.html").size());
}

TEST_F(WebRealPostPage, SubPostsHangUnderTheirFloors)
{
    std::vector<LzlInfo> lzls;
    // The posts from SetUp go in with the answer, and each sub-post comes out with the floor
    // number of the post it belongs to.
    TiebaClawerWeb::ParseLzls(RealPage("totalcomment-1.json"), QStringLiteral("3922635509"), posts, lzls);
    ASSERT_EQ(lzls.size(), 113u);

    for (const LzlInfo& lzl : lzls) {
        SCOPED_TRACE(lzl.commentId.toStdString());
        EXPECT_TRUE(IsDecimal(lzl.commentId));
        EXPECT_TRUE(IsDecimal(lzl.authorId));
        EXPECT_TRUE(IsDecimal(lzl.floor));  // every commented post is on this page
        EXPECT_FALSE(lzl.authorName.isEmpty());
        EXPECT_FALSE(lzl.authorNameShow.isEmpty());
        // A .test host cannot come from the live service, so the reader puts this address together
        // itself.
        EXPECT_TRUE(lzl.authorPortraitUrl.startsWith(QStringLiteral("http://portrait.test/sys/portrait/item/")));
        EXPECT_GT(lzl.createTime, 1437911040);
        EXPECT_EQ(lzl.tid, QStringLiteral("3922635509"));
    }

    const LzlInfo& first = lzls.front();
    EXPECT_EQ(first.commentId, QStringLiteral("72332549920"));
    EXPECT_EQ(first.floor, QStringLiteral("2"));
    EXPECT_EQ(first.authorName, QStringLiteral("款鷄涌"));
    EXPECT_EQ(first.authorNameShow, QStringLiteral("款鷄涌"));
    EXPECT_EQ(first.authorId, QStringLiteral("851762481"));
    EXPECT_EQ(first.authorPortraitUrl,
              QStringLiteral("http://portrait.test/sys/portrait/item/31dde6acbee9b784e6b68cc432"));
    // Sub-post times are exact to the second: this one is 59 seconds past a full minute, while the
    // floor times above are whole minutes.
    EXPECT_EQ(first.createTime, 1437971999);
    EXPECT_EQ(first.content, QStringLiteral("最靠近楼主的地方"));

    const LzlInfo& last = lzls.back();
    EXPECT_EQ(last.commentId, QStringLiteral("72738201281"));
    EXPECT_EQ(last.floor, QStringLiteral("33"));
    EXPECT_EQ(last.authorName, QStringLiteral("丿Love丨豆豆丨"));
    EXPECT_EQ(last.content, QStringLiteral("我还是宁可你更新快一点"));
}

} // namespace
