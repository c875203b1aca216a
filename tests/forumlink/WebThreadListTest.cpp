// The web thread-list reader's rules, on a small hand-made page in the
// service's Bigpipe layout (the list sits inside an HTML comment).

#include "ForumlinkTestSupport.h"

#include <forumlink/TiebaClawerWeb.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ForumlinkTest::OwnPage;

struct ExpectedThread {
    const char* tid;
    const char* replyNum;
    const char* title;
    const char* authorName;
    const char* authorNameShow;
    const char* authorId;
    const char* summary;
    const char* lastReplyer;
};

TEST(WebThreadList, ReadsEveryEntryWithARecordInPageOrder)
{
    // 1001: entities in title and abstract, a media block, a last replier.
    // 1002: its data record is cut off, so it is left out.
    // 1003: a topic tag inside the title link, no abstract, a null author name.
    // The last entry is followed by the pager, whose texts must not leak into it.
    const ExpectedThread expected[] = {
        {"1001", "7", "鱼&肉 <3", "aliceé", "爱丽丝", "501",
         "今天吃什么\"好\" \r\n<ul class=\"threadlist_media j_threadlist_media clearfix\" id=\"fm1001\"><li><img "
         "src=\"\" bpic=\"http://pic.test/big1001.jpg\" class=\"threadlist_pic j_m_pic \"  /></li></ul>",
         "bob"},
        {"1003", "0", "#吃货#今日份", "", "无名", "503", "\r\n", ""},
        {"18446744073709551615", "4294967295", "最后一帖", "zed", "泽", "504", "\r\n", ""},
    };

    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerWeb::ParseThreadList(OwnPage("web/threadlist-small.html"), threads));

    ASSERT_EQ(threads.size(), std::size(expected));
    for (size_t i = 0; i < threads.size(); ++i) {
        const ThreadInfo& thread = threads[i];
        const ExpectedThread& want = expected[i];
        SCOPED_TRACE(want.tid);
        EXPECT_EQ(thread.objectType, TBObject::THREAD_OBJECT);
        EXPECT_EQ(thread.tid, QString::fromUtf8(want.tid));
        EXPECT_EQ(thread.replyNum, QString::fromUtf8(want.replyNum));
        EXPECT_EQ(thread.title, QString::fromUtf8(want.title));
        EXPECT_EQ(thread.authorName, QString::fromUtf8(want.authorName));
        EXPECT_EQ(thread.authorNameShow, QString::fromUtf8(want.authorNameShow));
        EXPECT_EQ(thread.authorId, QString::fromUtf8(want.authorId));
        EXPECT_EQ(thread.summary, QString::fromUtf8(want.summary));
        EXPECT_EQ(thread.lastReplyer, QString::fromUtf8(want.lastReplyer));
        EXPECT_TRUE(thread.authorPortraitUrl.isEmpty());
        EXPECT_EQ(thread.createTime, 0);
        EXPECT_TRUE(thread.rawSource.contains(QStringLiteral("data-tid='%1'").arg(thread.tid)));
    }
    // The rules see the title and the abstract.
    EXPECT_TRUE(threads[0].GetContent().startsWith(QStringLiteral("鱼&肉 <3\r\n今天吃什么")));
}

TEST(WebThreadList, LastEntryWithoutThePagerAfterItIsLeftOut)
{
    QString page = OwnPage("web/threadlist-small.html");
    page.replace(QStringLiteral("<div class=\"thread_list_bottom"), QStringLiteral("<div class=\"list_end"));

    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerWeb::ParseThreadList(page, threads));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].tid, QStringLiteral("1001"));
    EXPECT_EQ(threads[1].tid, QStringLiteral("1003"));
}

TEST(WebThreadList, PagesWithoutReadableEntries)
{
    const struct {
        const char* what;
        QString page;
        bool read;
    } cases[] = {
        {"no entry marker: not read", QStringLiteral("<html><body>贴吧404</body></html>"), false},
        {"empty answer: not read", QString(), false},
        // Entries, but not one usable: the page went wrong, it is no empty forum.
        {"only broken records: not read",
         QStringLiteral("<li class=\" j_thread_list\" data-field='{oops'><div class=\"thread_list_bottom\">"), false},
        {"a record without an id: not read",
         QStringLiteral("<li class=\" j_thread_list\" data-field='{&quot;reply_num&quot;:3}'>"
                        "<div class=\"thread_list_bottom\">"),
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<ThreadInfo> threads(1);
        threads[0].tid = QStringLiteral("untouched");
        EXPECT_EQ(TiebaClawerWeb::ParseThreadList(row.page, threads), row.read);
        if (row.read) {
            EXPECT_TRUE(threads.empty());
        } else {
            EXPECT_EQ(threads.at(0).tid, QStringLiteral("untouched"));
        }
    }
}

} // namespace
