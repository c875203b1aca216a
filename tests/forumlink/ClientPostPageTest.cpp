// The client reader's post pages: the web markup rebuilt from the JSON
// content elements, authors looked up in the page's user list, and the
// sub-posts the answer embeds.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerClient.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;

// Feeds whole page answers to the form of GetPosts that takes the page source as an argument, and
// checks what it makes of them. A test calls Parse first and then reads the posts and lzls
// members, directly or through Post. The long expected strings are compared character by
// character, so they pin the spacing and attribute order of the markup too. gtest builds a new
// fixture object for each test, so both vectors start empty, but a second Parse within one test
// gets the vectors the first one left.
class ClientPostPage : public ForumlinkTest::ServiceTest {
protected:
    // The forum, thread and page ids are fixed here: the tid expected in the tests below is the
    // thread id passed in this call. The forum id 52 does not by itself end up in the page record,
    // as FillsThePageRecord shows with a record that keeps 77. Without an addition the call passes
    // null, and the posts are still read.
    TiebaClawer::GetPostsResult Parse(const QString& source, AdditionalThreadInfo* addition = nullptr)
    {
        return TiebaClawerClient::GetInstance().GetPosts(QStringLiteral("52"), QStringLiteral("3922635509"),
                                                         QStringLiteral("1"), source, posts, lzls, addition);
    }

    // Linear search that gives the first post with this pid, or null when there is none, so
    // callers must check before they dereference. The pointer leads into posts and is valid only
    // until the vector is changed, for instance by another Parse.
    const PostInfo* Post(const char* pid) const
    {
        for (const PostInfo& post : posts) {
            if (post.pid == QLatin1String(pid))
                return &post;
        }
        return nullptr;
    }

    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
};

// The player for a voice element of 5 seconds in a post, with the extra picture and line break
// that the sub-post player in FIRST_LZL_CONTENT does not have. It has to stay above
// FIRST_FLOOR_CONTENT: both are initialised at run time in the order they are defined, and that
// string is built from this one.
const QString POST_VOICE_5S =
    QStringLiteral(R"(<div class="voice_player voice_player_pb"><a href="#" class="voice_player_inner">)"
                   R"(<span class="before">&nbsp;</span><span class="middle"><span class="speaker speaker_animate">)"
                   R"(&nbsp;</span><span class="time"><span class="second">5</span>&quot;</span></span>)"
                   R"(<span class="after">&nbsp;</span></a></div><img class="j_voice_ad_gif" )"
                   R"(src="http://asset.test/tb/static-pb/img/voice_ad.gif" alt="下载贴吧客户端发语音！" /><br/>)");

// One piece for each content element in page order: text, link, smiley, mention, picture, flash,
// voice, an element without a type that is read as text, and the signature after a line break. The
// mention uses the raw string delimiter ~ because its script calls contain a closing parenthesis
// followed by a quote, which would end a plain raw string early.
const QString FIRST_FLOOR_CONTENT =
    QStringLiteral("开头 ") + QStringLiteral(R"(<a href="http://example.org/a?b=1"  target="_blank">链接</a>)")
    + QStringLiteral(R"(<img class="BDE_Smiley" width="30" height="30" changedsize="false" )"
                     R"(src="http://static.test/tb/editor/images/client/image_emoticon25.png" >)")
    + QStringLiteral(R"(<a href=""  onclick="Stats.sendRequest('fr=tb0_forum&st_mod=pb&st_value=atlink');" )"
                     R"~(onmouseover="showattip(this)" onmouseout="hideattip(this)" username="carol" )~"
                     R"(target="_blank" class="at">@carol</a>)")
    + QStringLiteral(R"(<img class="BDE_Image" pic_type="0" width="560" height="420" )"
                     R"(src="http://pics.example/9001.jpg" >)")
    + QStringLiteral(R"(<embed class="BDE_Flash" type="application/x-shockwave-flash" )"
                     R"(pluginspage="http://flash.test/player" wmode="transparent" play="true" loop="false" )"
                     R"(menu="false" src="http://flash.example/movie.swf" width="500" height="450" )"
                     R"(allowscriptaccess="never" allowfullscreen="true" scale="noborder">)")
    + POST_VOICE_5S + QStringLiteral("无类型按文字") + QStringLiteral("\r\n签名档");

// Sub-posts leave pictures and flash out and use the small voice player.
const QString FIRST_LZL_CONTENT =
    QStringLiteral("回复 ")
    + QStringLiteral(R"(<a href=""  onclick="Stats.sendRequest('fr=tb0_forum&st_mod=pb&st_value=atlink');" )"
                     R"~(onmouseover="showattip(this)" onmouseout="hideattip(this)" username="alice" )~"
                     R"(target="_blank" class="at">@alice</a>)")
    + QStringLiteral(R"(<img class="BDE_Smiley" width="30" height="30" changedsize="false" )"
                     R"(src="http://static.test/tb/editor/images/client/image_emoticon1.png" >)")
    + QStringLiteral(R"(<a href="http://example.org/"  target="_blank">看</a>)")
    + QStringLiteral("\r\n")
    + QStringLiteral(R"(<div class="voice_player voice_player_mini voice_player_lzl"><a class="voice_player_inner" )"
                     R"(href="#"><span class="before">&nbsp;</span><span class="middle"><span class="speaker )"
                     R"(speaker_animate">&nbsp;</span><span class="time" style="width: 65px;"><span )"
                     R"(class="second">0</span>"</span></span><span class="after">&nbsp;</span></a></div>)");

TEST_F(ClientPostPage, RebuildsTheWebMarkupOfEveryPost)
{
    ASSERT_EQ(Parse(OwnPage("client/post-page.json")), TiebaClawer::POSTS_OK);

    // Rows are in page order, because the loop below pairs them with the posts by index.
    const struct {
        const char* pid;
        QString content;
    } expected[] = {
        {"9001", FIRST_FLOOR_CONTENT},
        // A "bsize" without both width and height leaves them empty; the picture stays.
        {"9002", QStringLiteral(R"(<img class="BDE_Image" pic_type="0" width="" height="" )"
                                R"(src="http://pics.example/nosize.jpg" >)"
                                R"(<img class="BDE_Image" pic_type="0" width="" height="" )"
                                R"(src="http://pics.example/nobsize.jpg" >)")},
        // A signature element without text adds nothing, not even the line break.
        {"9003", QStringLiteral("作者不在用户表里")},
    };
    // Must stop the test on a mismatch: the loop runs to posts.size() and indexes expected with
    // it, so an additional post would read past the end of the table.
    ASSERT_EQ(posts.size(), std::size(expected));
    for (size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].pid, QLatin1String(expected[i].pid)) << "page order";
        EXPECT_EQ(posts[i].content, expected[i].content) << expected[i].pid;
        // GetContent() has to give the same markup as the stored field for these posts.
        EXPECT_EQ(posts[i].GetContent(), expected[i].content) << expected[i].pid;
    }
}

TEST_F(ClientPostPage, TakesAuthorsFromTheUserList)
{
    ASSERT_EQ(Parse(OwnPage("client/post-page.json")), TiebaClawer::POSTS_OK);

    // QString() in a row matches null and empty strings alike, since QString compares the two as
    // equal.
    const struct {
        const char* pid;
        const char* floor;
        const char* authorId;
        QString name;
        QString nameShow;
        QString portrait;
        const char* level;
        int64_t time;
    } expected[] = {
        {"9001", "1", "1001", QStringLiteral("alice"), QStringLiteral("爱丽丝"),
         QStringLiteral("http://portrait.test/sys/portrait/item/tb.1.alice"), "9", 1600000000},
        // No "name" and no "level_id": empty name, level 1.
        {"9002", "2", "1002", QString(), QStringLiteral("无名氏"),
         QStringLiteral("http://portrait.test/sys/portrait/item/tb.1.nameless"), "1", 1600000200},
        // Author missing from the user list: the post is kept, its author fields empty.
        {"9003", "3", "5555", QString(), QString(), QString(), "1", 0},
    };
    // The rows are looked up by pid, which would overlook a post that no row names; the count
    // rules that out.
    ASSERT_EQ(posts.size(), std::size(expected));
    for (const auto& row : expected) {
        const PostInfo* post = Post(row.pid);
        // Ends the test when the post is missing, since the lines below dereference the pointer.
        ASSERT_NE(post, nullptr) << row.pid;
        EXPECT_EQ(post->objectType, TBObject::POST_OBJECT);
        EXPECT_EQ(post->tid, QLatin1String("3922635509")) << row.pid;
        EXPECT_EQ(post->floor, QLatin1String(row.floor)) << row.pid;
        EXPECT_EQ(post->authorId, QLatin1String(row.authorId)) << row.pid;
        EXPECT_EQ(post->authorName, row.name) << row.pid;
        EXPECT_EQ(post->authorNameShow, row.nameShow) << row.pid;
        EXPECT_EQ(post->authorPortraitUrl, row.portrait) << row.pid;
        EXPECT_EQ(post->levelId, QLatin1String(row.level)) << row.pid;
        EXPECT_EQ(post->createTime, row.time) << row.pid;
    }
}

TEST_F(ClientPostPage, ReadsTheEmbeddedSubPosts)
{
    ASSERT_EQ(Parse(OwnPage("client/post-page.json")), TiebaClawer::POSTS_OK);

    // Both entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(lzls.size(), 2u);
    const LzlInfo& reply = lzls[0];
    EXPECT_EQ(reply.objectType, TBObject::LZL_OBJECT);
    EXPECT_EQ(reply.commentId, QLatin1String("7001"));
    EXPECT_EQ(reply.floor, QLatin1String("1"));
    EXPECT_EQ(reply.tid, QLatin1String("3922635509"));
    EXPECT_EQ(reply.authorId, QLatin1String("1003"));
    EXPECT_EQ(reply.authorName, QLatin1String("carol"));
    EXPECT_EQ(reply.authorNameShow, QLatin1String("Carol"));
    EXPECT_EQ(reply.authorPortraitUrl, QLatin1String("http://portrait.test/sys/portrait/item/tb.1.carol"));
    EXPECT_EQ(reply.createTime, 1600000100);
    EXPECT_EQ(reply.content, FIRST_LZL_CONTENT);

    // An author missing from the user list keeps the sub-post with empty author
    // fields; its raw source is the element as compact JSON, escapes resolved
    // except those JSON needs.
    const LzlInfo& orphan = lzls[1];
    EXPECT_EQ(orphan.commentId, QLatin1String("7002"));
    // The element itself has no floor, as its raw source below shows, so the "1" has to come from
    // outside it. Post 9001 is the one on floor 1.
    EXPECT_EQ(orphan.floor, QLatin1String("1"));
    EXPECT_TRUE(orphan.authorName.isEmpty());
    EXPECT_TRUE(orphan.authorNameShow.isEmpty());
    EXPECT_TRUE(orphan.authorPortraitUrl.isEmpty());
    // Quotes and backslash arrive as plain characters, neither still escaped as in JSON nor turned
    // into HTML entities.
    EXPECT_EQ(orphan.content, QStringLiteral(R"(中"引号"\斜杠)"));
    // The keys are expected as id, author_id, time, content. That is not alphabetical, so writing
    // the element out through a QJsonObject, which sorts its keys, would fail here.
    EXPECT_EQ(orphan.rawSource, QStringLiteral(R"({"id":"7002","author_id":"4040","time":"1600000300",)"
                                               R"("content":[{"type":"0","text":"中\"引号\"\\斜杠"}]})"));
}

// A listed author without a portrait key has no avatar address rather than
// one naming no picture; a negative voice duration shows 0 seconds.
TEST_F(ClientPostPage, AuthorWithoutPortraitAndVoiceWithoutDuration)
{
    // One author serves both the post and its sub-post. The sub-posts sit two levels deep:
    // "sub_post_list" is an object that holds an array of the same name. The two negative
    // durations, -5500 and -1, must both end up as 0.
    ASSERT_EQ(Parse(QStringLiteral(
                  R"({"error_code":"0","user_list":[{"id":"1","name":"a"}],"post_list":[{"id":"10","floor":"1",)"
                  R"("author_id":"1","content":[{"type":"10","during_time":"-5500"}],"sub_post_list":{)"
                  R"("sub_post_list":[{"id":"11","author_id":"1","content":[{"type":"10","during_time":"-1"}]}]}}]})")),
              TiebaClawer::POSTS_OK);
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_EQ(lzls.size(), 1u);
    EXPECT_EQ(posts[0].authorName, QLatin1String("a"));
    EXPECT_TRUE(posts[0].authorPortraitUrl.isEmpty());
    EXPECT_TRUE(lzls[0].authorPortraitUrl.isEmpty());
    // The full and the small player write the seconds in the same span, so one fragment checks
    // both.
    const QString noTime = QStringLiteral(R"(<span class="second">0</span>)");
    EXPECT_TRUE(posts[0].content.contains(noTime)) << posts[0].content.toStdString();
    EXPECT_TRUE(lzls[0].content.contains(noTime)) << lzls[0].content.toStdString();
}

TEST_F(ClientPostPage, FillsThePageRecord)
{
    const QString source = OwnPage("client/post-page.json");
    AdditionalThreadInfo addition;
    ASSERT_EQ(Parse(source, &addition), TiebaClawer::POSTS_OK);
    // The record keeps the source text unchanged, so that it can be parsed again later.
    EXPECT_EQ(addition.pageSource, source);
    EXPECT_EQ(addition.fid, QLatin1String("52"));
    EXPECT_EQ(addition.totalPage, QLatin1String("7"));

    // A page that names no forum leaves the forum id the caller holds.
    AdditionalThreadInfo kept{QString(), QStringLiteral("77"), QString()};
    // An empty post list is still a good answer: the result is POSTS_OK, and the page count is
    // taken over.
    ASSERT_EQ(Parse(QStringLiteral(R"({"error_code":"0","post_list":[],"page":{"total_page":"2"}})"), &kept),
              TiebaClawer::POSTS_OK);
    EXPECT_EQ(kept.fid, QLatin1String("77"));
    EXPECT_EQ(kept.totalPage, QLatin1String("2"));
}

TEST_F(ClientPostPage, RefusedOrUnreadableAnswersAreUnavailableAndEmptyTheVectors)
{
    const QString answers[] = {
        QString(),
        QStringLiteral("timeout"),
        QStringLiteral("<html>服务器错误</html>"),
        QStringLiteral(R"([{"error_code":"0"}])"),
        QStringLiteral(R"({"error_code":"0","post_list":[)"),
        QStringLiteral(R"({"post_list":[{"id":"1","floor":"1"}]})"),
        QStringLiteral(R"({"error_code":"4","error_msg":"参数错误","post_list":[{"id":"1","floor":"1"}]})"),
        QStringLiteral(R"({"error_code":0,"post_list":[{"id":"1","floor":"1"}]})"),
        // Nested deeper than any answer of the service: refused, not read by
        // recursion until the stack runs out.
        QStringLiteral(R"({"error_code":"0","post_list":[{"content":)") + QString(1000000, u'['),
        // Answers in a shape this reader does not know: no floor list, or
        // floors none of which names a post.
        QStringLiteral(R"({"error_code":"0","thread":{"id":"9"},"floors":[{"id":"1"}]})"),
        QStringLiteral(R"({"error_code":"0","post_list":[{"pid":"1","floor":"1"},{"post_id":"2","floor":"2","sub_post_list":)"
                       R"({"sub_post_list":[{"id":"3"}]}}]})"),
    };
    for (const QString& answer : answers) {
        const std::string shown = answer.left(80).toStdString();
        posts.assign(2, PostInfo());
        lzls.assign(1, LzlInfo());
        AdditionalThreadInfo addition{QStringLiteral("old"), QStringLiteral("52"), QStringLiteral("3")};
        EXPECT_EQ(Parse(answer, &addition), TiebaClawer::POSTS_UNAVAILABLE) << shown;
        EXPECT_TRUE(posts.empty()) << shown;
        EXPECT_TRUE(lzls.empty()) << shown;
        EXPECT_EQ(addition.pageSource, QLatin1String("old")) << shown;
    }
}

} // namespace
