// The web reader's requests against a recording server on 127.0.0.1: the
// exact paths and queries, what the answers yield, and the diagnostic dumps.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerWeb.h>

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ForumlinkTest::RealPage;

// Drives the web reader against the local recording server: a test registers replies by path,
// calls GetThreads or GetPosts, then compares the results and the requests that Targets() lists.
// GetPosts first fetches the page and then, when it was read and a forum id was given, asks for
// the sub-posts. forum.txt and lzl.txt are the dumps the reader leaves, and the tests also check
// when they must not exist.
const std::string TID = "3922635509";

// The real pages are large; only the timeout cases wait for the time limit.
class WebRequest : public ForumlinkTest::ServerTest {
protected:
    WebRequest() : ServerTest(5000) {}

    static TiebaClawerWeb& Reader() { return TiebaClawerWeb::GetInstance(); }

    // Replies are registered by path alone and the query plays no part in choosing one. The same
    // stored page is therefore served for any page number, and the tests check pn through the
    // recorded targets.
    void ServeRealThread()
    {
        server.Reply("/p/" + TID, RealPage("postpage-1.html").toStdString());
        server.Reply("/p/totalComment", RealPage("totalcomment-1.json").toStdString());
    }

    // Returns path and query of the requests in the order they arrived. Since the method and
    // cookie checks sit in here, a test that calls it also checks them for the requests made so
    // far.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server.Requests()) {
            EXPECT_EQ(request.method, "GET") << request.target;
            EXPECT_FALSE(request.hasCookie) << request.target;  // the web reader is anonymous
            targets.push_back(request.target);
        }
        return targets;
    }

};

TEST_F(WebRequest, ThreadListOfTheForumAtTheOffset)
{
    server.Reply("/f", RealPage("threadlist-1.html").toStdString());

    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(Reader().GetThreads(QStringLiteral("美食"), QStringLiteral("50"), threads));

    EXPECT_EQ(threads.size(), 50u);
    // The forum name is sent as percent-encoded UTF-8, three bytes for each of the two characters,
    // and the offset 50 goes into pn as given.
    EXPECT_EQ(Targets(), std::vector<std::string>{"/f?ie=UTF-8&kw=%E7%BE%8E%E9%A3%9F&pn=50"});
    EXPECT_FALSE(DumpExists("forum.txt"));
}

TEST_F(WebRequest, PostPageThenItsSubPosts)
{
    ServeRealThread();

    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    AdditionalThreadInfo addition;
    // The sub-post request carries the current time in seconds. Reading the clock before and after
    // the call gives the range it must fall in, so no exact value is needed.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("867983"), QString::fromStdString(TID), QStringLiteral("2"), posts, lzls,
                                &addition),
              TiebaClawer::POSTS_OK);
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    EXPECT_EQ(posts.size(), 30u);
    EXPECT_EQ(lzls.size(), 113u);
    EXPECT_EQ(addition.pageSource, RealPage("postpage-1.html"));
    EXPECT_EQ(addition.fid, QStringLiteral("867983"));
    EXPECT_EQ(addition.totalPage, QStringLiteral("1468"));

    const std::vector<std::string> targets = Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/p/3922635509?pn=2&fid=867983");
    // The whole target is matched from start to end, so an extra, missing or reordered parameter
    // fails. Only t is left open, as a captured number.
    static const QRegularExpression SUB_POSTS(
        QStringLiteral(R"(^/p/totalComment\?t=(\d+)&tid=3922635509&fid=867983&pn=2&see_lz=0$)"));
    const QRegularExpressionMatch match = SUB_POSTS.match(QString::fromStdString(targets[1]));
    // Must stop the test on failure: without a match captured(1) is empty and would be compared as
    // 0 below.
    ASSERT_TRUE(match.hasMatch()) << targets[1];
    EXPECT_GE(match.captured(1).toLongLong(), before);
    EXPECT_LE(match.captured(1).toLongLong(), after);

    // The last sub-post answer is kept whole for diagnosis.
    EXPECT_TRUE(ReadDump("lzl.txt").contains(QStringLiteral("\"comment_id\": \"72738201281\"")));
}

TEST_F(WebRequest, ParsingTheReturnedPageSourceYieldsTheSamePostsWithoutFetchingIt)
{
    ServeRealThread();
    std::vector<PostInfo> fetched;
    std::vector<LzlInfo> fetchedLzls;
    AdditionalThreadInfo addition;
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("867983"), QString::fromStdString(TID), QStringLiteral("1"), fetched,
                                fetchedLzls, &addition),
              TiebaClawer::POSTS_OK);
    // Taken after the first read, so that the count below covers only what the second read adds.
    const size_t requestsBefore = server.Requests().size();

    std::vector<PostInfo> parsed;
    std::vector<LzlInfo> parsedLzls;
    // This overload gets the page as text. It still needs the forum, thread and page numbers,
    // because the sub-posts are not part of the page and are requested with them.
    ASSERT_EQ(Reader().GetPosts(QStringLiteral("867983"), QString::fromStdString(TID), QStringLiteral("1"),
                                addition.pageSource, parsed, parsedLzls),
              TiebaClawer::POSTS_OK);

    ForumlinkTest::ExpectSameItems(parsed, fetched);
    ForumlinkTest::ExpectSameItems(parsedLzls, fetchedLzls);
    // Only the sub-posts are fetched again.
    const std::vector<std::string> targets = Targets();
    ASSERT_EQ(targets.size(), requestsBefore + 1);
    // rfind with position 0 can match only at the very start, so this is a test for the prefix;
    // the rest of the target contains the changing time.
    EXPECT_EQ(targets.back().rfind("/p/totalComment?", 0), 0u) << targets.back();
}

TEST_F(WebRequest, PostPageWithoutForumIdReadsNoSubPosts)
{
    // The sub-post reply is registered although it should not be used: the single target below
    // then shows that the reader did not ask, and not that an answer was lacking.
    ServeRealThread();

    std::vector<PostInfo> posts;
    AdditionalThreadInfo addition;
    // The overload without a forum id takes the thread id as its first argument, and the page is
    // then requested without a fid parameter.
    ASSERT_EQ(Reader().GetPosts(QString::fromStdString(TID), QStringLiteral("1"), posts, &addition),
              TiebaClawer::POSTS_OK);

    EXPECT_EQ(posts.size(), 30u);
    EXPECT_EQ(addition.totalPage, QStringLiteral("1468"));
    EXPECT_EQ(Targets(), std::vector<std::string>{"/p/3922635509?pn=1"});
}

TEST_F(WebRequest, SubPostFailureStillReadsThePosts)
{
    server.Reply("/p/" + TID, RealPage("postpage-1.html").toStdString());
    server.Reply("/p/totalComment", "<html>503 服务繁忙</html>");

    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls(1);
    // An unreadable sub-post answer still gives POSTS_OK, with the list emptied. The result alone
    // does not tell it from a page without sub-posts; the dump does.
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("867983"), QString::fromStdString(TID), QStringLiteral("1"), posts, lzls),
              TiebaClawer::POSTS_OK);
    EXPECT_EQ(posts.size(), 30u);
    EXPECT_TRUE(lzls.empty());
    EXPECT_EQ(ReadDump("lzl.txt"), QStringLiteral("<html>503 服务繁忙</html>"));
}

TEST_F(WebRequest, UnreadableAnswersAreReportedAndTheThreadListIsDumped)
{
    const std::string errorPage = "<html><body>\n抱歉，您访问的贴子被删除\n</body></html>";
    server.Reply("/f", errorPage);
    server.Reply("/p/5", errorPage);

    std::vector<ThreadInfo> threads;
    EXPECT_FALSE(Reader().GetThreads(QStringLiteral("测试"), QStringLiteral("0"), threads));
    // Dumps are text-mode files: every line ends in CR LF.
    EXPECT_EQ(ReadDump("forum.txt"), QString::fromStdString(errorPage).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));

    std::vector<PostInfo> posts(1);
    posts[0].pid = QStringLiteral("kept");
    std::vector<LzlInfo> lzls;
    // Two reads of the same failing page, with and without sub-posts, must both leave the marked
    // post in place.
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"), posts, lzls),
              TiebaClawer::POSTS_UNAVAILABLE);
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("5"), QStringLiteral("1"), posts), TiebaClawer::POSTS_UNAVAILABLE);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].pid, QStringLiteral("kept"));
    // No sub-posts are asked for a page that was not read.
    EXPECT_EQ(Targets().size(), 3u);
    EXPECT_FALSE(DumpExists("lzl.txt"));
}

TEST_F(WebRequest, TimeoutsAreReportedWithoutADump)
{
    // Lowers the limit for this test, because the hanging replies below make the reader wait until
    // it runs out several times.
    SetHTTPTimeLimit(200);
    server.Reply("/f", CannedReply::Hanging());
    server.Reply("/p/5", CannedReply::Hanging());

    std::vector<ThreadInfo> threads;
    EXPECT_FALSE(Reader().GetThreads(QStringLiteral("测试"), QStringLiteral("0"), threads));
    // With no answer there is nothing to write down, unlike the unreadable page, which is dumped.
    EXPECT_FALSE(DumpExists("forum.txt"));

    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"), posts, lzls),
              TiebaClawer::POSTS_TIMEOUT);
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("5"), QStringLiteral("1"), posts), TiebaClawer::POSTS_TIMEOUT);
    EXPECT_EQ(Targets().size(), 3u);

    // The page comes, its sub-posts do not: the posts are there, and the
    // page is told apart from one without sub-posts.
    server.Reply("/p/" + TID, RealPage("postpage-1.html").toStdString());
    server.Reply("/p/totalComment", CannedReply::Hanging());
    // A leftover item goes in, so the check for an empty list shows that the timeout clears it.
    lzls.resize(1);
    AdditionalThreadInfo addition;
    // A timeout of the second request gets a result of its own, while posts and page facts from
    // the first are delivered as usual. Callers that accept only POSTS_OK would throw away 30
    // posts that were read.
    EXPECT_EQ(Reader().GetPosts(QStringLiteral("867983"), QString::fromStdString(TID), QStringLiteral("1"), posts, lzls,
                                &addition),
              TiebaClawer::POSTS_LZL_TIMEOUT);
    EXPECT_EQ(posts.size(), 30u);
    EXPECT_TRUE(lzls.empty());
    EXPECT_EQ(addition.totalPage, QStringLiteral("1468"));
}

TEST_F(WebRequest, IdsAndNamesCannotChangeThePathOrQuery)
{
    std::vector<ThreadInfo> threads;
    // Return values are ignored here, since no replies are registered for these paths and only the
    // requests as sent matter.
    Reader().GetThreads(QStringLiteral("a&pn=9#x"), QStringLiteral("0"), threads);
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    Reader().GetPosts(QStringLiteral("1&x=2"), QStringLiteral("../f?kw=y"), QStringLiteral("1"), posts, lzls);

    // Separators inside a value arrive encoded: & as %26, = as %3D, # as %23, / as %2F and ? as
    // %3F. The thread id "../f?kw=y" thus stays one path segment under /p/ and does not turn into
    // a request for /f. No third request follows, because the page was not read.
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/f?ie=UTF-8&kw=a%26pn%3D9%23x&pn=0",
                                                   "/p/..%2Ff%3Fkw%3Dy?pn=1&fid=1%26x%3D2"}));
}

} // namespace
