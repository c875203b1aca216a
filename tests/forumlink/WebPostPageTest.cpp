// The web post-page reader's rules: floors, their bodies and time stamps,
// and the page facts the scan engine needs.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerWeb.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;

// Runs GetPosts on page text, so no request is needed, and checks the PostInfo items and the
// AdditionalThreadInfo it fills. Small pages are built from Floor(), which supplies a valid
// record, and read through ReadOne(), which expects exactly one post; larger ones come from stored
// files. SetUp sets the forum's time zone first, and the time tests then put other machine zones
// over it. A page with no readable floor must leave the caller's data untouched.
class WebPostPage : public ::testing::Test {
protected:
    void SetUp() override { ForumlinkTest::UseForumTimeZone(); }

    static TiebaClawerWeb& Reader() { return TiebaClawerWeb::GetInstance(); }

    // One floor whose record is fine; only the part after it varies.
    static QString Floor(const QString& afterRecord)
    {
        // The attribute is in single quotes, so the JSON inside can keep its double quotes
        // unescaped. The record gives post id 5 and floor 1, which is why a test page may name its
        // body post_content_5. The div is left open; the reader must cope with that.
        return QStringLiteral("<div class=\"l_post j_l_post\" data-field='{\"author\":{\"user_id\":1,\"user_name\":"
                              "\"u\"},\"content\":{\"post_id\":5,\"post_no\":1}}'>")
               + afterRecord;
    }
    static PostInfo ReadOne(const QString& page)
    {
        std::vector<PostInfo> posts;
        // EXPECT and not ASSERT, because googletest's fatal assertions return without a value and
        // so do not compile in a function that returns a PostInfo.
        EXPECT_EQ(Reader().GetPosts(QStringLiteral("77"), QStringLiteral("1"), page, posts), TiebaClawer::POSTS_OK);
        EXPECT_EQ(posts.size(), 1u);
        // After a failed check the list may be empty, and front() on it would be undefined; a
        // blank post lets the calling test go on and report its own mismatch.
        return posts.empty() ? PostInfo() : posts.front();
    }
};

TEST_F(WebPostPage, ReadsEveryFloorWithARecordInPageOrder)
{
    struct ExpectedPost {
        const char* pid;
        const char* floor;
        const char* authorName;
        const char* authorNameShow;
        const char* authorId;
        const char* portrait;
        int64_t createTime;
        const char* levelId;
        const char* content;
    };
    // Floor 3's record is cut off, so it is left out.
    const ExpectedPost expected[] = {
        {"9001", "1", "poster", "楼主昵称", "11", "http://portrait.test/sys/portrait/item/p11",
         1483574580,  // 2017-01-05 08:03 in Asia/Shanghai
         "12",
         "一楼正文<img class=\"BDE_Image\" src=\"http://pic.test/9001.jpg\" width=\"560\" height=\"349\"><br>第二行"
         "\r\n<img class=\"j_user_sign\" src=\"http://sign.test/11.jpg\" />"},
        // No user id (an anonymous author), no floor line, an upper-case closing tag.
        {"9002", "2", "", "匿名用户", "null", "http://portrait.test/sys/portrait/item/anon", 0, "",
         "二楼 &amp; 回复\r\n"},
        // An HTML-escaped record; only the content element's own closing tag goes.
        {"9004", "4", "四楼", "四楼主人", "14", "http://portrait.test/sys/portrait/item/p14",
         1437915000,  // 2015-07-26 20:50
         "3", "<div class=\"post_bubble\">气泡</div>\r\n"},
    };

    std::vector<PostInfo> posts;
    // Optional output: the page facts are filled only for a caller that passes this object, and
    // other tests here leave it out.
    AdditionalThreadInfo addition;
    const QString page = OwnPage("web/postpage-small.html");
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("77"), QStringLiteral("2"), page, posts, &addition),
              TiebaClawer::POSTS_OK);

    // The page has floors 1 to 4, but the expected list goes 1, 2, 4: a broken record costs its
    // own floor and nothing after it.
    ASSERT_EQ(posts.size(), std::size(expected));
    for (size_t i = 0; i < posts.size(); ++i) {
        const PostInfo& post = posts[i];
        const ExpectedPost& want = expected[i];
        SCOPED_TRACE(want.pid);
        EXPECT_EQ(post.objectType, TBObject::POST_OBJECT);
        EXPECT_EQ(post.tid, QStringLiteral("77"));
        EXPECT_EQ(post.pid, QString::fromUtf8(want.pid));
        EXPECT_EQ(post.floor, QString::fromUtf8(want.floor));
        EXPECT_EQ(post.authorName, QString::fromUtf8(want.authorName));
        EXPECT_EQ(post.authorNameShow, QString::fromUtf8(want.authorNameShow));
        EXPECT_EQ(post.authorId, QString::fromUtf8(want.authorId));
        EXPECT_EQ(post.authorPortraitUrl, QString::fromUtf8(want.portrait));
        // Floor 2 has no time line and expects 0, so 0 means an unknown time and not a moment in
        // 1970.
        EXPECT_EQ(post.createTime, want.createTime);
        EXPECT_EQ(post.levelId, QString::fromUtf8(want.levelId));
        EXPECT_EQ(post.content, QString::fromUtf8(want.content));
        EXPECT_EQ(post.GetContent(), post.content);
        // rawSource has to include the body element named after this very post id, which shows
        // that the markup kept with a post is its own and not that of a neighbour.
        EXPECT_TRUE(post.rawSource.contains(QStringLiteral("post_content_%1").arg(post.pid)));
    }

    // The page source is returned unchanged, so that a caller can parse it again later without
    // fetching it.
    EXPECT_EQ(addition.pageSource, page);
    EXPECT_EQ(addition.fid, QStringLiteral("2468"));
    EXPECT_EQ(addition.totalPage, QStringLiteral("3"));
}

TEST_F(WebPostPage, PostBodyIsTheContentElementWithoutItsTags)
{
    // In the first case the two blanks before the text are skipped, then the closing div goes
    // together with the blanks on both sides of it, leaving only the text. Without a closing div,
    // the blank at the end stays, as the fourth case shows.
    const struct {
        const char* what;
        const char* afterRecord;
        const char* body;
    } cases[] = {
        {"blanks after the opening tag are skipped, the closing tag and blanks before it dropped",
         "<cc><div id=\"post_content_5\">  正文  </div>  </cc>", "正文"},
        {"inner elements stay, only the last closing div goes",
         "<cc><div class=\"d_post_content\"><div class=\"bubble\">泡</div>尾</div></cc>",
         "<div class=\"bubble\">泡</div>尾"},
        {"a closing tag in any letter case", "<cc><div>正文</Div></cc>", "正文"},
        {"no closing div: the body runs to </cc>", "<cc><div>只有开头 </cc>", "只有开头 "},
        {"line breaks are not blanks and stay", "<cc><div>\n正文\n</div></cc>", "\n正文\n"},
        {"no content element", "<div>没有cc</div>", ""},
        {"content element never closed", "<cc><div>未闭合</div>", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const PostInfo post = ReadOne(Floor(QString::fromUtf8(row.afterRecord)));
        // CR LF is added after the body whatever was found, so a floor without a content element
        // still has the content "\r\n". Testing content for emptiness would therefore not find
        // such floors.
        EXPECT_EQ(post.content, QString::fromUtf8(row.body) + QStringLiteral("\r\n"));
    }
}

TEST_F(WebPostPage, FloorTimeStampIsChinaStandardTimeOrZeroInEveryMachineZone)
{
    // 19:44 at +08:00 is 11:44 UTC, which gives 1437911040. Month, day and hour may have one
    // digit: 2017-1-5 8:03 equals 2017-01-05 08:03. A date without a time gives 0, and so does a
    // day that does not exist, such as 30 February. In the last row a valid time stands outside
    // the tail list and must not be picked up.
    const struct {
        const char* tail;
        int64_t createTime;
    } cases[] = {
        {"<span class=\"tail-info\">1楼</span><span class=\"tail-info\">2015-07-26 19:44</span>", 1437911040},
        {"<span class=\"tail-info\">1楼</span><span class=\"tail-info\">2017-1-5 8:03</span>", 1483574580},
        {"<span class=\"tail-info\">1楼</span><span class=\"tail-info\">2015-07-26</span>", 0},
        {"<span class=\"tail-info\">1楼</span><span class=\"tail-info\">2015-02-30 10:00</span>", 0},
        {"<span class=\"tail-info\">来自手机</span>", 0},
        // The older layout's tail list: the floor number, then the time.
        {"<ul class=\"p_tail\"><li><span>1楼</span></li><li><span>2015-07-26 19:48</span></li></ul>", 1437911280},
        {"<ul class=\"p_tail\"><li><span>2楼</span></li></ul><span>2015-07-26 19:48</span>", 0},
    };
    for (const char* zone : ForumlinkTest::MACHINE_ZONES) {
        // Replaces the zone chosen in SetUp for the length of one pass, so that the rows are read
        // as on a machine set to that zone.
        const ForumlinkTest::ScopedTimeZone machineZone(zone);
        for (const auto& row : cases) {
            // The message names both zone and markup, because the same row runs once per zone and
            // a failure would otherwise not say which run it was.
            SCOPED_TRACE(std::string(zone) + ": " + row.tail);
            EXPECT_EQ(ReadOne(Floor(QString::fromUtf8(row.tail))).createTime, row.createTime);
        }
    }
}

TEST_F(WebPostPage, OlderLayoutWithDoubleQuotedRecordsReadsLikeTheNewer)
{
    struct ExpectedPost {
        const char* pid;
        const char* floor;
        const char* authorName;
        const char* authorId;
        int64_t createTime;
        const char* content;
    };
    // The stamps differ by 3660 seconds, so floor 2 was written at 20:49, 61 minutes after floor
    // 1. Its author has no name and the id "null", as for an anonymous author in the newer layout.
    const ExpectedPost expected[] = {
        {"8101", "1", "老版楼主", "31", 1437911280, "老版一楼 'quoted'\r\n"},  // 2015-07-26 19:48 +08:00
        {"8102", "2", "", "null", 1437914940, "老版二楼\r\n"},
    };
    std::vector<PostInfo> posts;
    // With the machine on UTC, a reader that ignored the forum's zone would take 19:48 as UTC and
    // be 28800 seconds too high, giving 1437940080 for the first floor.
    const ForumlinkTest::ScopedTimeZone machineZone("UTC");
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("78"), QStringLiteral("1"), OwnPage("web/postpage-oldlayout.html"),
                                posts),
              TiebaClawer::POSTS_OK);
    ASSERT_EQ(posts.size(), std::size(expected));
    for (size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(expected[i].pid);
        EXPECT_EQ(posts[i].pid, QString::fromUtf8(expected[i].pid));
        EXPECT_EQ(posts[i].floor, QString::fromUtf8(expected[i].floor));
        EXPECT_EQ(posts[i].authorName, QString::fromUtf8(expected[i].authorName));
        EXPECT_EQ(posts[i].authorId, QString::fromUtf8(expected[i].authorId));
        EXPECT_EQ(posts[i].createTime, expected[i].createTime);
        EXPECT_EQ(posts[i].content, QString::fromUtf8(expected[i].content));
    }
}

TEST_F(WebPostPage, AuthorIdIsNullWithoutAUserIdInTheRecord)
{
    // An absent key and an explicit JSON null must give the same result.
    for (const char* author : {R"({"user_name":"u"})", R"({"user_id":null,"user_name":"u"})"}) {
        SCOPED_TRACE(author);
        // Nothing follows the record: no body, no time and no closing div. ReadOne still expects
        // one post, so a valid record alone is enough to make a floor.
        const QString page = QStringLiteral("<div class=\"l_post\" data-field='{\"author\":") + QLatin1String(author)
                             + QStringLiteral(",\"content\":{\"post_id\":5,\"post_no\":1}}'>");
        EXPECT_EQ(ReadOne(page).authorId, QStringLiteral("null"));
    }
}

TEST_F(WebPostPage, PageWithoutReadableFloorsIsUnavailableAndLeavesPostsAlone)
{
    const QString pages[] = {
        QStringLiteral("<html><body>该贴已被删除</body></html>"),
        QString(),
        // Floors in a layout the reader does not know: none of them reads.
        OwnPage("web/postpage-unknownlayout.html"),
    };
    for (const QString& page : pages) {
        // Marker values go in before the call, so that a reader which cleared or partly filled its
        // outputs would be noticed.
        std::vector<PostInfo> posts(1);
        posts[0].pid = QStringLiteral("kept");
        AdditionalThreadInfo addition;
        addition.fid = QStringLiteral("kept");
        EXPECT_EQ(Reader().GetPosts(QStringLiteral("77"), QStringLiteral("1"), page, posts, &addition),
                  TiebaClawer::POSTS_UNAVAILABLE);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].pid, QStringLiteral("kept"));
        EXPECT_EQ(addition.fid, QStringLiteral("kept"));
        // Even the page source is withheld on failure, although the reader had it; a caller cannot
        // take it from here to look into the cause.
        EXPECT_TRUE(addition.pageSource.isEmpty());
    }
}

TEST_F(WebPostPage, BrokenRecordAmongThirtyFloorsLeavesTheOtherTwentyNineInOrder)
{
    QString page;
    for (int floor = 1; floor <= 30; ++floor) {
        // Floor 17 gets a record that stops in the middle of an object. The others are numbered by
        // floor, so floor 3 has user 103 and post 5003, which lets the loop below work out what to
        // expect.
        const QString record = floor == 17 ? QStringLiteral("{\"author\":{\"user_id\":")
                                           : QStringLiteral("{\"author\":{\"user_id\":%1},\"content\":{\"post_id\":%2,"
                                                            "\"post_no\":%3}}")
                                                 .arg(100 + floor)
                                                 .arg(5000 + floor)
                                                 .arg(floor);
        // The record goes in first and the floor number second. This works because the finished
        // record holds no % marker of its own that the second arg() could replace.
        page += QStringLiteral("<div class=\"l_post\" data-field='%1'><cc><div>第%2楼</div></cc>").arg(record).arg(floor);
    }

    std::vector<PostInfo> posts;
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("77"), QStringLiteral("1"), page, posts), TiebaClawer::POSTS_OK);
    ASSERT_EQ(posts.size(), 29u);
    int expectedFloor = 1;
    for (const PostInfo& post : posts) {
        // After floor 16 the counter reaches 17, which was left out, and moves on to 18. From
        // there on each post must match its own floor again, so a shift by one would fail.
        if (expectedFloor == 17)
            ++expectedFloor;
        EXPECT_EQ(post.floor, QString::number(expectedFloor));
        EXPECT_EQ(post.pid, QString::number(5000 + expectedFloor));
        EXPECT_EQ(post.content, QStringLiteral("第%1楼\r\n").arg(expectedFloor));
        ++expectedFloor;
    }
}

TEST_F(WebPostPage, ForumIdFromEitherFormOfThePageData)
{
    // The id may be quoted or a bare number and comes out as text in both cases. In the third row
    // forum_id stands first with "1", and the expected "42" shows that a key merely ending in id
    // is not taken.
    const struct {
        const char* what;
        const char* pageData;
        const char* fid;
    } cases[] = {
        {"script object", "PageData.forum = {        id: \"867983\",        forum_id: \"867983\",        name: '缘之空'};",
         "867983"},
        {"quoted keys across lines", "PageData.forum = {\r\n\"id\": 2468,\r\n\"name\": \"测试吧\"\r\n};", "2468"},
        {"another key ending in id comes first", "PageData.forum = {forum_id: \"1\", id: \"42\", name: 'x'};", "42"},
        {"no forum id: left as it was", "PageData.forum = {name: 'x'};", "previous"},
        {"no page data: left as it was", "", "previous"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // A valid floor is appended because a page without one is unavailable and would leave the
        // fid alone for that reason, which would hide what these rows are testing.
        const QString page = QString::fromUtf8(row.pageData) + Floor(QString());
        std::vector<PostInfo> posts;
        AdditionalThreadInfo addition;
        // A page that gives no forum id must not blank one the caller already has, so the last two
        // rows expect this value back.
        addition.fid = QStringLiteral("previous");
        ASSERT_EQ(Reader().GetPosts(QStringLiteral("77"), QStringLiteral("1"), page, posts, &addition),
                  TiebaClawer::POSTS_OK);
        EXPECT_EQ(addition.fid, QString::fromUtf8(row.fid));
    }
}

} // namespace
