// The web sub-post reader's rules on a small hand-made answer.

#include "ForumlinkTestSupport.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerWeb.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;

// Supplies the posts that ParseLzls uses to turn the post id of a sub-post into a floor number:
// 9001 is floor 1 and 9004 is floor 4. The tests pass an answer, a thread id and these posts to
// the parser and then look at the list it filled. ParseLzls reports no status here, so an
// unreadable answer shows only as an empty list.
std::vector<PostInfo> PostsOfThePage()
{
    std::vector<PostInfo> posts(2);
    posts[0].pid = QStringLiteral("9001");
    posts[0].floor = QStringLiteral("1");
    posts[1].pid = QStringLiteral("9004");
    posts[1].floor = QStringLiteral("4");
    return posts;
}

using WebLzl = ForumlinkTest::ServiceTest;

TEST_F(WebLzl, ReadsEverySubPostUnderTheFloorItHangsFrom)
{
    struct ExpectedLzl {
        const char* commentId;
        const char* floor;
        const char* authorName;
        const char* authorId;
        const char* authorNameShow;
        const char* portrait;
        int64_t createTime;
    };
    // 5003 answers a post that is not on the page and an author missing from
    // the user list; under 9004 an element without an id and one that is no
    // object at all are left out.
    const ExpectedLzl expected[] = {
        {"5001", "1", "carol", "21", "卡萝", "http://portrait.test/sys/portrait/item/abc123", 1500000000},
        {"5002", "1", "dave", "22", "戴夫", "http://portrait.test/sys/portrait/item/def456", 1500000060},
        {"5003", "", "erin", "99", "", "", 1500000120},
        {"5004", "4", "carol", "21", "卡萝", "http://portrait.test/sys/portrait/item/abc123", 1500000180},
    };

    // One call covers the whole answer, so the sub-posts of both floors land in a single list. The
    // checks below rely on its order, with those of 9001 ahead of those of 9004.
    std::vector<LzlInfo> lzls;
    TiebaClawerWeb::ParseLzls(OwnPage("web/totalcomment-small.json"), QStringLiteral("77"), PostsOfThePage(), lzls);

    ASSERT_EQ(lzls.size(), std::size(expected));
    for (size_t i = 0; i < lzls.size(); ++i) {
        const LzlInfo& lzl = lzls[i];
        const ExpectedLzl& want = expected[i];
        SCOPED_TRACE(want.commentId);
        EXPECT_EQ(lzl.objectType, TBObject::LZL_OBJECT);
        EXPECT_EQ(lzl.tid, QStringLiteral("77"));
        EXPECT_EQ(lzl.commentId, QString::fromUtf8(want.commentId));
        // The floor comes from matching the post id against the posts passed in. 5004 hangs from
        // 9004 and gets "4", while 5003 finds no match and gets an empty floor, but is still kept.
        EXPECT_EQ(lzl.floor, QString::fromUtf8(want.floor));
        EXPECT_EQ(lzl.authorName, QString::fromUtf8(want.authorName));
        EXPECT_EQ(lzl.authorId, QString::fromUtf8(want.authorId));
        // Display name and portrait come from the answer's user list. The author missing there,
        // user 99, keeps the name and id of the sub-post itself and has these two fields empty.
        EXPECT_EQ(lzl.authorNameShow, QString::fromUtf8(want.authorNameShow));
        EXPECT_EQ(lzl.authorPortraitUrl, QString::fromUtf8(want.portrait));
        // now_time is already in epoch seconds and is taken over unchanged: 1500000000 in the raw
        // element below is 1500000000 here, with no time zone involved.
        EXPECT_EQ(lzl.createTime, want.createTime);
    }

    EXPECT_EQ(lzls[0].content, QStringLiteral("第一"));
    // Markup in a sub-post stays as it is; the link is neither stripped nor escaped.
    EXPECT_EQ(lzls[3].content, QStringLiteral("<a href=\"http://x.test/\">链接</a>"));
    EXPECT_EQ(lzls[3].GetContent(), lzls[3].content);
    // The element itself, as compact JSON.
    EXPECT_EQ(lzls[0].rawSource,
              QStringLiteral(R"({"thread_id":"77","post_id":"9001","comment_id":"5001","username":"carol",)"
                             R"("user_id":"21","now_time":1500000000,"content":"第一","ptype":0,"during_time":0})"));
}

TEST_F(WebLzl, VoiceSubPostEndsWithThePlayerShowingItsDuration)
{
    std::vector<LzlInfo> lzls;
    TiebaClawerWeb::ParseLzls(OwnPage("web/totalcomment-small.json"), QStringLiteral("77"), PostsOfThePage(), lzls);
    // Guards the index 1 used below; item 1 is 5002, the voice sub-post.
    ASSERT_GE(lzls.size(), 2u);

    // The comparison covers the complete content, so nothing stands before the CR LF that
    // introduces the player. The duration appears as 7 followed by a double quote, the sign for
    // seconds, inside the inner span.
    EXPECT_EQ(lzls[1].content,
              QStringLiteral("\r\n<div class=\"voice_player voice_player_mini voice_player_lzl\"><a "
                             "class=\"voice_player_inner\" href=\"#\"><span class=\"before\">&nbsp;</span><span "
                             "class=\"middle\"><span class=\"speaker speaker_animate\">&nbsp;</span><span "
                             "class=\"time\" style=\"width: 65px;\"><span class=\"second\">7</span>\"</span></span>"
                             "<span class=\"after\">&nbsp;</span></a></div>"));
    // A text sub-post gets no player.
    EXPECT_FALSE(lzls[0].content.contains(QStringLiteral("voice_player")));
}

TEST_F(WebLzl, UnreadableAnswersGiveNoSubPosts)
{
    // Each answer fails at a different depth: no JSON, no object at the top, an error without
    // data, lists where objects keyed by id are expected, and a comment_info that is a string
    // instead of an array.
    const char* answers[] = {
        "timeout",
        "",
        "<html>502 Bad Gateway</html>",
        "[1, 2]",
        R"({"errno":4,"errmsg":"error"})",
        R"({"errno":0,"data":{"comment_list":[],"user_list":[]}})",
        R"({"errno":0,"data":{"comment_list":{"9001":{"comment_info":"none"}}}})",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        // A leftover item goes in first. The list must come back empty, so a caller never mistakes
        // sub-posts of an earlier page for those of this one.
        std::vector<LzlInfo> lzls(1);
        TiebaClawerWeb::ParseLzls(QString::fromUtf8(answer), QStringLiteral("77"), PostsOfThePage(), lzls);
        EXPECT_TRUE(lzls.empty());
    }
    // Nested deeper than any answer of the service: refused, not read by
    // recursion until the stack runs out.
    std::vector<LzlInfo> lzls(1);
    // The text is well formed up to comment_info and then opens a million arrays without closing
    // one. The test passes only if the parser gives up and returns normally with the list emptied.
    TiebaClawerWeb::ParseLzls(QStringLiteral(R"({"errno":0,"data":{"comment_list":{"9001":{"comment_info":)") +
                                  QString(1000000, u'['),
                              QStringLiteral("77"), PostsOfThePage(), lzls);
    EXPECT_TRUE(lzls.empty());
}

TEST_F(WebLzl, SubPostsWithoutAUserListKeepEmptyDisplayFields)
{
    std::vector<LzlInfo> lzls;
    // This answer has neither a user_list nor an errno. Neither absence makes it unreadable: the
    // sub-post is still found and tied to floor 4 through 9004.
    TiebaClawerWeb::ParseLzls(
        QStringLiteral(R"({"data":{"comment_list":{"9004":{"comment_info":[)"
                       R"({"comment_id":"6001","username":"x","user_id":"21","now_time":5,"content":"c"}]}}}})"),
        QStringLiteral("77"), PostsOfThePage(), lzls);
    ASSERT_EQ(lzls.size(), 1u);
    EXPECT_EQ(lzls[0].floor, QStringLiteral("4"));
    EXPECT_EQ(lzls[0].authorName, QStringLiteral("x"));
    EXPECT_TRUE(lzls[0].authorNameShow.isEmpty());
    EXPECT_TRUE(lzls[0].authorPortraitUrl.isEmpty());
}

} // namespace
