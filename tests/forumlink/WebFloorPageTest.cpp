// The sub-post pages of one floor ("/p/comment"), and the count of a
// floor's sub-posts the post page gives, for both readers.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaClawerWeb.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;

// Feeds stored or inline answers to the web and client ParseFloorLzls, which turn one floor's page
// into LzlInfo items, and checks SubPostCount on posts from both readers. The parsers take the
// thread id and the PostInfo from Floor(), since the items expected here carry that tid and floor
// number. No readable item means POSTS_UNAVAILABLE and an emptied list.
class FloorPage : public ForumlinkTest::ServiceTest {
protected:
    static PostInfo Floor()
    {
        PostInfo post;
        post.pid = QStringLiteral("7001");
        post.floor = QStringLiteral("4");
        return post;
    }
};

TEST_F(FloorPage, WebItemsReadInPageOrderOnTheServicesClock)
{
    struct Expected {
        const char* commentId;
        const char* authorName;
        const char* authorNameShow;
        const char* portrait;
        int64_t createTime;
        const char* content;
    };
    // The times are page times at +08:00. 1437911280 is 2015-07-26 19:48 and 1437926700 is 15420
    // seconds later, 00:05 on the 27th. In UTC both still fall on the 26th, so a reader that used
    // the machine's zone would get other values.
    const Expected expected[] = {
        {"91011", "甲号", "楼中楼甲", "http://portrait.test/sys/portrait/item/tb.1.aa11", 1437911280,
         "回复 <a href=\"\" class=\"at\" username=\"乙\">@乙</a> :第十一楼⋯⋯<span class=\"edit_font_color\">红字</span>尾巴"},
        // An account with a display name only, its record in the older double quotes.
        {"91012", "", "无名氏", "http://portrait.test/sys/portrait/item/tb.1.bb22", 1437926700,
         "代开发票<img class=\"BDE_Smiley\" src=\"http://static.test/i_f25.png\" >"},
    };
    const QString page = OwnPage("web/comment-page.html");
    // The same page is parsed again under several machine zones, and the expected seconds stay the
    // same throughout.
    for (const char* zone : ForumlinkTest::MACHINE_ZONES) {
        const ForumlinkTest::ScopedTimeZone machineZone(zone);
        SCOPED_TRACE(zone);
        // The list starts with a blank item, so the size check also shows that old contents are
        // replaced and not appended to.
        std::vector<LzlInfo> lzls(1);
        ASSERT_EQ(TiebaClawerWeb::ParseFloorLzls(page, QStringLiteral("55"), Floor(), lzls), TiebaClawer::POSTS_OK);
        ASSERT_EQ(lzls.size(), std::size(expected));
        for (size_t i = 0; i < lzls.size(); ++i) {
            const Expected& want = expected[i];
            SCOPED_TRACE(want.commentId);
            EXPECT_EQ(lzls[i].objectType, TBObject::LZL_OBJECT);
            EXPECT_EQ(lzls[i].tid, QStringLiteral("55"));
            EXPECT_EQ(lzls[i].floor, QStringLiteral("4"));
            EXPECT_EQ(lzls[i].commentId, QString::fromUtf8(want.commentId));
            EXPECT_EQ(lzls[i].authorName, QString::fromUtf8(want.authorName));
            EXPECT_EQ(lzls[i].authorNameShow, QString::fromUtf8(want.authorNameShow));
            // An author id the web reader does not have is the text "null", not an empty string.
            // Code that tests for a missing id has to compare with that text.
            EXPECT_EQ(lzls[i].authorId, QStringLiteral("null"));
            EXPECT_EQ(lzls[i].authorPortraitUrl, QString::fromUtf8(want.portrait));
            EXPECT_EQ(lzls[i].createTime, want.createTime);
            EXPECT_EQ(lzls[i].content, QString::fromUtf8(want.content));
        }
    }
}

TEST_F(FloorPage, PagesWithoutReadableItemsAreUnavailable)
{
    // The inputs run from no text at all to markup that looks close to a real page. The last one
    // has a sub-post's classes and a spid, yet still has to be refused as a whole.
    const char* pages[] = {
        "",
        "<html>错误</html>",
        // Only the pager, or items in a layout the reader does not know.
        "<li class=\"lzl_li_pager j_lzl_l_p\" data-field='{&quot;total_num&quot;:13,&quot;total_page&quot;:2}'></li>",
        "<li class=\"lzl_item\" data-info='{&quot;spid&quot;:1}'><span class=\"lzl_content_main\">x</span></li>",
    };
    for (const char* page : pages) {
        std::vector<LzlInfo> lzls(1);
        EXPECT_EQ(TiebaClawerWeb::ParseFloorLzls(QString::fromUtf8(page), QStringLiteral("55"), Floor(), lzls),
                  TiebaClawer::POSTS_UNAVAILABLE)
            << page;
        // Unlike GetPosts, which leaves its posts alone on failure, this parser empties the list
        // it was given, so the one blank item must be gone.
        EXPECT_TRUE(lzls.empty()) << page;
    }
}

TEST_F(FloorPage, ClientFloorAnswerReadsItsSubPostsWithTheirAuthors)
{
    // The second element of subpost_list has neither id, author nor time, only empty content. It
    // is left out, which is why two elements give one item.
    const QString answer = QStringLiteral(
        R"({"post":{"id":"7001","floor":"4"},"page":{"current_page":"2","total_page":"3","total_count":"25"},)"
        R"("subpost_list":[{"id":"8011","content":[{"type":"0","text":"代开发票"}],"time":"1437911280",)"
        R"("author":{"id":"31","name":"","name_show":"无名氏","portrait":"tb.1.cc"}},{"content":[]}],"error_code":"0"})");
    std::vector<LzlInfo> lzls;
    ASSERT_EQ(TiebaClawerClient::ParseFloorLzls(answer, QStringLiteral("55"), Floor(), lzls), TiebaClawer::POSTS_OK);
    ASSERT_EQ(lzls.size(), 1u);
    EXPECT_EQ(lzls[0].commentId, QStringLiteral("8011"));
    EXPECT_EQ(lzls[0].floor, QStringLiteral("4"));
    EXPECT_EQ(lzls[0].authorId, QStringLiteral("31"));
    // The two names stay apart: an empty name is not filled in from name_show.
    EXPECT_EQ(lzls[0].authorName, QString());
    EXPECT_EQ(lzls[0].authorNameShow, QStringLiteral("无名氏"));
    // The answer holds only the portrait key, "tb.1.cc"; the reader puts the portrait address in
    // front of it.
    EXPECT_EQ(lzls[0].authorPortraitUrl, QStringLiteral("http://portrait.test/sys/portrait/item/tb.1.cc"));
    EXPECT_EQ(lzls[0].createTime, 1437911280);
    EXPECT_EQ(lzls[0].content, QStringLiteral("代开发票"));

    // The list still holds item 8011 when this loop begins, so the first pass also shows that a
    // refused answer clears earlier results.
    for (const char* refused : {R"({"error_code":"4","error_msg":"贴子可能已被删除"})",
                                R"({"error_code":"0","subpost_list":[]})", R"({"error_code":"0"})", "timeout"}) {
        // An error_code of 0 is not enough: with an empty or absent subpost_list the answer still
        // counts as unavailable, as does text that is no JSON.
        EXPECT_EQ(TiebaClawerClient::ParseFloorLzls(QString::fromUtf8(refused), QStringLiteral("55"), Floor(), lzls),
                  TiebaClawer::POSTS_UNAVAILABLE)
            << refused;
        EXPECT_TRUE(lzls.empty());
    }
}

TEST_F(FloorPage, SubPostCountIsWhatThePostPageSaysOfTheFloor)
{
    std::vector<PostInfo> posts;
    ASSERT_EQ(TiebaClawerWeb::GetInstance().GetPosts(QStringLiteral("3922635509"), QStringLiteral("1"),
                                                     ForumlinkTest::RealPage("postpage-1.html"), posts),
              TiebaClawer::POSTS_OK);
    // Stops the test here if the page gave too few posts, since the lines below index the first
    // two.
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts[0].pid, QStringLiteral("72290182661"));
    EXPECT_EQ(TiebaClawerProxy::SubPostCount(posts[0]), 0);
    EXPECT_EQ(posts[1].pid, QStringLiteral("72290268039"));
    EXPECT_EQ(TiebaClawerProxy::SubPostCount(posts[1]), 15);

    std::vector<PostInfo> clientPosts;
    std::vector<LzlInfo> lzls;
    // The answer is handed over as text. Floor 1 carries sub_post_number "25", a string that must
    // come out as the number 25, while floor 2 has no such key and must count as 0.
    ASSERT_EQ(TiebaClawerClient::GetInstance().GetPosts(
                  QString(), QStringLiteral("55"), QStringLiteral("1"),
                  QStringLiteral(R"({"error_code":"0","post_list":[{"id":"1","floor":"1","sub_post_number":"25"},)"
                                 R"({"id":"2","floor":"2"}],"user_list":[]})"),
                  clientPosts, lzls),
              TiebaClawer::POSTS_OK);
    ASSERT_EQ(clientPosts.size(), 2u);
    EXPECT_EQ(TiebaClawerProxy::SubPostCount(clientPosts[0]), 25);
    EXPECT_EQ(TiebaClawerProxy::SubPostCount(clientPosts[1]), 0);
    // A post that no reader has filled in also counts as 0, so callers can ask about a default
    // PostInfo.
    EXPECT_EQ(TiebaClawerProxy::SubPostCount(PostInfo()), 0);
}

} // namespace
