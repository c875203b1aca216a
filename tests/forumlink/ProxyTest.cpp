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
