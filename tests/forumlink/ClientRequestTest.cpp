// The client reader's requests against a recording server on 127.0.0.1:
// exact forms, the signature over them, and what the answers yield.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerClient.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;
using ForumlinkTest::Sign;

// Lets the reader talk to the fixture's server and compares the recorded requests with forms
// written out by hand. A test that cares about the answer sets it with server.Reply for the path
// before it calls the reader, then checks the results and server.Requests(). Fetched results are
// also compared with those of the parsing calls on the same source, which must send no request of
// their own.
class ClientRequest : public ForumlinkTest::ServerTest {
protected:
    static TiebaClawerClient& Reader() { return TiebaClawerClient::GetInstance(); }
};

TEST_F(ClientRequest, ThreadListAsksForThePageOfTheOffsetWithASignedForm)
{
    // Offsets count threads at 50 to a page, and pages start at 1: 120 / 50 gives 2 whole pages,
    // so the request asks for page 3.
    const struct {
        const char* offset;
        int page;
    } cases[] = {{"0", 1}, {"50", 2}, {"120", 3}};

    for (const auto& row : cases) {
        std::vector<ThreadInfo> threads;
        // The result is ignored and no reply is set: only the request that goes out matters here.
        Reader().GetThreads(QStringLiteral("测试"), QLatin1String(row.offset), threads);

        // The fields stand in alphabetical order of their names. The signature covers the form as
        // one string, so another order would give another signature.
        const QString form = QStringLiteral("_client_type=2&_client_version=5.7.0&from=tieba&kw=测试&net_type=1&pn=%1"
                                            "&q_type=2&rn=50&st_type=tb_forumlist&with_group=0")
                                 .arg(row.page);
        // On the wire the forum name is UTF-8 percent-encoded; the signature covers it unencoded.
        const QString wire = QString(form).replace(QStringLiteral("测试"), QStringLiteral("%E6%B5%8B%E8%AF%95"));
        // Requests pile up over the rounds, so the newest is at the back and the one for page 1
        // stays at the front for the check after the loop. The local copy keeps the reference
        // taken below valid.
        const auto requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        const RecordedRequest& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/c/f/frs/page");
        // The signature goes last and is worked out over the form without the sign field itself.
        EXPECT_EQ(request.body, (wire + QStringLiteral("&sign=") + Sign(form)).toStdString()) << row.offset;
        EXPECT_FALSE(request.hasCookie);
    }
    // The same rule worked out by another MD5 implementation, once, for the first page.
    EXPECT_NE(server.Requests().front().body.find("&sign=64EFDD658E555649043039D9457743CE"), std::string::npos);
}

TEST_F(ClientRequest, ThreadListBuildsTheWebListEntries)
{
    const QString answer = OwnPage("client/thread-list.json");
    server.Reply("/c/f/frs/page", answer.toStdString());
    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(Reader().GetThreads(QStringLiteral("测试"), QStringLiteral("0"), threads));

    // The entries themselves are the parsing half's (ClientThreadListTest):
    // fetched, the answer yields the very same, and parsing fetches nothing.
    std::vector<ThreadInfo> parsed;
    ASSERT_TRUE(TiebaClawerClient::ParseThreadList(answer, parsed));
    EXPECT_EQ(server.Requests().size(), 1u) << "the parsing half must not fetch";
    ASSERT_EQ(threads.size(), 2u);
    ForumlinkTest::ExpectSameItems(threads, parsed);
    // One value checked against a literal, since two equally wrong lists would still match each
    // other.
    EXPECT_EQ(threads[0].tid, QLatin1String("501"));
}

TEST_F(ClientRequest, ThreadListFailsOnlyWhenTheAnswerIsNoJsonObject)
{
    const struct {
        CannedReply reply;
        bool read;
    } cases[] = {
        {{"<html>502 Bad Gateway</html>", {}, false, {}}, false},
        {{R"(["thread_list"])", {}, false, {}}, false},
        {CannedReply::Hanging(), false},   // timeout
        // An error answer is an object without "thread_list": an empty page.
        {{R"({"error_code":"340001","error_msg":"吧不存在"})", {}, false, {}}, true},
    };
    for (const auto& row : cases) {
        server.Reply("/c/f/frs/page", row.reply);
        // Three entries beforehand show that the list is emptied in every case, a timeout
        // included. The post page differs: its timeout leaves the vectors alone.
        std::vector<ThreadInfo> threads(3);
        EXPECT_EQ(Reader().GetThreads(QStringLiteral("测试"), QStringLiteral("0"), threads), row.read)
            << row.reply.body;
        EXPECT_TRUE(threads.empty()) << row.reply.body;
    }
}

TEST_F(ClientRequest, PostPageIsFetchedSignedAndItsSourceParsesToTheSamePosts)
{
    server.Reply("/c/f/pb/page", OwnPage("client/post-page.json").toStdString());
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    AdditionalThreadInfo addition;
    // The third argument is the page number itself and goes into pn unchanged, unlike the thread
    // offset above. The thread id is sent as kz, and the forum id 52 is not part of the form.
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("52"), QStringLiteral("3922635509"), QStringLiteral("2"), posts, lzls,
                                &addition),
              TiebaClawer::POSTS_OK);

    const QString form = QStringLiteral("_client_type=2&_client_version=7.0.0&back=0&floor_rn=3&from=tieba"
                                        "&kz=3922635509&mark=0&net_type=1&pn=2&rn=30&st_type=tb_bookmarklist"
                                        "&with_floor=1");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/c/f/pb/page");
    EXPECT_EQ(requests[0].body, (form + QStringLiteral("&sign=") + Sign(form)).toStdString());
    EXPECT_FALSE(requests[0].hasCookie);

    ASSERT_EQ(posts.size(), 3u);
    ASSERT_EQ(lzls.size(), 2u);
    EXPECT_EQ(addition.fid, QLatin1String("52"));
    EXPECT_EQ(addition.totalPage, QLatin1String("7"));

    std::vector<PostInfo> reparsed;
    std::vector<LzlInfo> reparsedLzls;
    // This overload takes the page source as its fourth argument. Feeding it the recorded source
    // must give the same items as the fetch did.
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("52"), QStringLiteral("3922635509"), QStringLiteral("2"),
                                addition.pageSource, reparsed, reparsedLzls),
              TiebaClawer::POSTS_OK);
    EXPECT_EQ(server.Requests().size(), 1u) << "the parsing form must not fetch";
    ForumlinkTest::ExpectSameItems(reparsed, posts);
    ForumlinkTest::ExpectSameItems(reparsedLzls, lzls);
}

TEST_F(ClientRequest, PostPageTimeoutLeavesTheVectorsAsTheyWere)
{
    server.Reply("/c/f/pb/page", CannedReply::Hanging());
    // Sizes 2 and 1 make any change visible. A caller can go on showing the old page after
    // POSTS_TIMEOUT, whereas POSTS_UNAVAILABLE comes with emptied vectors.
    std::vector<PostInfo> posts(2);
    std::vector<LzlInfo> lzls(1);
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("52"), QStringLiteral("1"), QStringLiteral("1"), posts, lzls),
              TiebaClawer::POSTS_TIMEOUT);
    EXPECT_EQ(posts.size(), 2u);
    EXPECT_EQ(lzls.size(), 1u);
}

} // namespace
