// The reader selector: which reader serves a call, and that every call
// reaches it with its arguments unchanged.

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaClawerWeb.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Proxy : public ForumlinkTest::ServerTest {
protected:
    void TearDown() override
    {
        proxy.m_interface = TiebaClawerProxy::WEB_INTERFACE;
        ServerTest::TearDown();
    }

    std::string LastTarget() const
    {
        const std::vector<RecordedRequest> requests = server.Requests();
        return requests.empty() ? std::string() : requests.back().target;
    }

    TiebaClawerProxy& proxy = TiebaClawerProxy::GetInstance();
};

TEST_F(Proxy, SelectorNamesTheReaderInstance)
{
    EXPECT_EQ(proxy.m_interface, TiebaClawerProxy::WEB_INTERFACE);  // the web pages until a plan says otherwise
    EXPECT_EQ(&proxy.GetImplement(), static_cast<TiebaClawer*>(&TiebaClawerWeb::GetInstance()));
    proxy.m_interface = TiebaClawerProxy::CLIENT_INTERFACE;
    EXPECT_EQ(&proxy.GetImplement(), static_cast<TiebaClawer*>(&TiebaClawerClient::GetInstance()));
}

TEST_F(Proxy, CallsReachTheSelectedReaderWithTheirArguments)
{
    const struct {
        int selector;
        const char* threadList;
        const char* postPage;
    } cases[] = {
        {TiebaClawerProxy::WEB_INTERFACE, "/f?ie=UTF-8&kw=%E6%B5%8B%E8%AF%95&pn=100", "/p/42?pn=3&fid=7"},
        {TiebaClawerProxy::CLIENT_INTERFACE, "/c/f/frs/page", "/c/f/pb/page"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.selector);
        proxy.m_interface = row.selector;
        std::vector<ThreadInfo> threads;
        proxy.GetThreads(QStringLiteral("测试"), QStringLiteral("100"), threads);
        EXPECT_EQ(LastTarget(), row.threadList);

        std::vector<PostInfo> posts;
        std::vector<LzlInfo> lzls;
        proxy.GetPosts(QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("3"), posts, lzls);
        EXPECT_EQ(server.Requests().at(server.Requests().size() - 1).target, row.postPage);
    }
}

TEST_F(Proxy, ParsingFormGoesToTheReaderWhoseFormatItIs)
{
    const QString webPage = QStringLiteral("<div class=\"l_post\" data-field='{\"author\":{\"user_id\":1},"
                                           "\"content\":{\"post_id\":5,\"post_no\":1}}'><cc><div>正文</div></cc>");
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    EXPECT_EQ(proxy.GetPosts(QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("1"), webPage, posts, lzls),
              TiebaClawer::POSTS_OK);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].pid, QStringLiteral("5"));
    EXPECT_EQ(posts[0].tid, QStringLiteral("42"));

    // The client reader cannot read a web page.
    proxy.m_interface = TiebaClawerProxy::CLIENT_INTERFACE;
    EXPECT_EQ(proxy.GetPosts(QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("1"), webPage, posts, lzls),
              TiebaClawer::POSTS_UNAVAILABLE);
}

TEST_F(Proxy, AnyOtherSelectorHasNoInterface)
{
    const auto expectNoInterface = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "No interface");
        }
    };
    for (const int selector : {2, -1, 1000}) {
        SCOPED_TRACE(selector);
        proxy.m_interface = selector;
        std::vector<ThreadInfo> threads;
        std::vector<PostInfo> posts;
        std::vector<LzlInfo> lzls;
        expectNoInterface([&] { proxy.GetImplement(); });
        expectNoInterface([&] { proxy.GetThreads(QStringLiteral("测试"), QStringLiteral("0"), threads); });
        expectNoInterface([&] {
            proxy.GetPosts(QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("1"), posts, lzls);
        });
        expectNoInterface([&] {
            proxy.GetPosts(QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("1"), QString(), posts, lzls);
        });
    }
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace

namespace {

// A ban of a thread's author names the thread's opening post; the list
// entry names it, whichever reader read the list.
TEST(ProxyFirstPostId, IsTheOpeningPostTheListEntryNames)
{
    const auto webEntry = [](const char* record) {
        return QStringLiteral("<li class=\" j_thread_list clearfix\" data-field='") + QString::fromUtf8(record)
               + QStringLiteral("'><a class=\"j_th_tit \">标题</a></li><div class=\"thread_list_bottom");
    };
    const struct {
        QString page;
        bool client;
        const char* firstPostId;
    } cases[] = {
        {webEntry("{&quot;id&quot;:71,&quot;first_post_id&quot;:7001,&quot;reply_num&quot;:3}"), false, "7001"},
        {webEntry("{&quot;id&quot;:72,&quot;reply_num&quot;:3}"), false, ""},
        {webEntry("{&quot;id&quot;:73,&quot;first_post_id&quot;:&quot;7003&amp;x=1&quot;}"), false, ""},
        {QStringLiteral(R"({"thread_list":[{"tid":"81","first_post_id":"8001"}]})"), true, "8001"},
        {QStringLiteral(R"({"thread_list":[{"tid":"82"}]})"), true, ""},
        {QStringLiteral(R"({"thread_list":[{"tid":"83","first_post_id":"8003&un=x"}]})"), true, ""},
        {QStringLiteral(R"({"thread_list":[{"tid":"84","first_post_id":"0"}]})"), true, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.page.toStdString());
        std::vector<ThreadInfo> threads;
        ASSERT_TRUE(row.client ? TiebaClawerClient::ParseThreadList(row.page, threads)
                               : TiebaClawerWeb::ParseThreadList(row.page, threads));
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_EQ(TiebaClawerProxy::FirstPostId(threads[0]), QString::fromUtf8(row.firstPostId));
    }

    std::vector<ThreadInfo> real;
    ASSERT_TRUE(TiebaClawerWeb::ParseThreadList(ForumlinkTest::RealPage("threadlist-1.html"), real));
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real[0].tid, QStringLiteral("6516560787"));
    EXPECT_EQ(TiebaClawerProxy::FirstPostId(real[0]), QStringLiteral("130292395271"));
    EXPECT_EQ(TiebaClawerProxy::FirstPostId(ThreadInfo()), QString());
}

} // namespace
