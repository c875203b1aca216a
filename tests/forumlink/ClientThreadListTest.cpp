// The client reader's thread list, parsed from an answer read elsewhere: the
// web list entries rebuilt from the JSON threads, and which answers read as
// a list at all.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerClient.h>
#include <helper/HTTPHelper.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;

using ClientThreadList = ForumlinkTest::ServiceTest;

TEST_F(ClientThreadList, BuildsTheWebListEntries)
{
    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerClient::ParseThreadList(OwnPage("client/thread-list.json"), threads));

    // The entry without a "tid" is left out.
    ASSERT_EQ(threads.size(), 2u);
    const ThreadInfo& media = threads[0];
    EXPECT_EQ(media.objectType, TBObject::THREAD_OBJECT);
    EXPECT_EQ(media.tid, QLatin1String("501"));
    EXPECT_EQ(media.title, QStringLiteral("图和视频 & <b>"));
    EXPECT_EQ(media.replyNum, QLatin1String("12"));
    EXPECT_EQ(media.createTime, 1600000000);
    EXPECT_EQ(media.authorId, QLatin1String("1001"));
    EXPECT_EQ(media.authorName, QLatin1String("alice"));
    EXPECT_EQ(media.authorNameShow, QStringLiteral("爱丽丝"));
    EXPECT_EQ(media.authorPortraitUrl, QLatin1String("http://portrait.test/sys/portrait/item/tb.1.alice"));
    EXPECT_EQ(media.lastReplyer, QLatin1String("carol"));
    // One picture entry (big picture in data-original, small in bpic), then one
    // video entry; other types, non-objects and untyped items add nothing.
    const QString summary =
        QStringLiteral("摘要文字\r\n")
        + QStringLiteral(R"(<li><a class="thumbnail vpic_wrap"><img src="" attr="1234" )"
                         R"(data-original="http://pics.example/big.jpg"  bpic="http://pics.example/small.jpg" )"
                         R"(class="threadlist_pic j_m_pic "  /></a><div class="threadlist_pic_highlight )"
                         R"(j_m_pic_light"></div></li>)")
        + QStringLiteral(R"(<li><div class="threadlist_video"><img src=""/><a href="#" data-threadid="1234" )"
                         R"(data-forumid="1234" data-isfive="0" data-video="http://video.example/v.mp4" )"
                         R"(data-type="" data-duration="" class="threadlist_btn_play j_m_flash"></a>)");
    EXPECT_EQ(media.summary, summary);
    EXPECT_EQ(media.GetContent(), media.title + QStringLiteral("\r\n") + summary);
    EXPECT_TRUE(media.rawSource.startsWith(QStringLiteral(R"({"tid":"501","title":"图和视频 & <b>","reply_num":"12",)")))
        << media.rawSource.toStdString();

    const ThreadInfo& plain = threads[1];
    EXPECT_EQ(plain.tid, QLatin1String("502"));
    EXPECT_EQ(plain.summary, QStringLiteral("\r\n"));
    EXPECT_TRUE(plain.lastReplyer.isEmpty());
    EXPECT_EQ(plain.createTime, 0);
    EXPECT_TRUE(plain.authorName.isEmpty());
    EXPECT_EQ(plain.authorNameShow, QStringLiteral("无名氏"));
}

TEST_F(ClientThreadList, OnlyAJsonObjectIsAList)
{
    const struct {
        QString source;
        bool read;
    } cases[] = {
        // What the HTTP functions return instead of a body.
        {HTTP_TIMEOUT_TEXT, false},
        {HTTP_NO_INSTANCE_TEXT, false},
        {QString(), false},
        {QStringLiteral("<html>502 Bad Gateway</html>"), false},
        {QStringLiteral(R"(["thread_list"])"), false},
        {QStringLiteral(R"({"thread_list":[{"tid":"1"})"), false},  // cut short
        // Entries, none of them readable.
        {QStringLiteral(R"({"thread_list":[{"title":"x"},{"reply_num":"2"}]})"), false},
        // An error answer, or a list that is none: an empty page.
        {QStringLiteral(R"({"error_code":"340001","error_msg":"吧不存在"})"), true},
        {QStringLiteral(R"({"thread_list":{"tid":"1"}})"), true},
        {QStringLiteral(R"({"thread_list":[]})"), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.source.toStdString());
        // Whatever the vector held before is gone either way.
        std::vector<ThreadInfo> threads(3);
        EXPECT_EQ(TiebaClawerClient::ParseThreadList(row.source, threads), row.read);
        EXPECT_TRUE(threads.empty());
    }
}

} // namespace
