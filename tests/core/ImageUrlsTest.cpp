// The picture addresses of an item: hand-made markup for each rule of the
// list, and the real pages of the service as the web reader delivers them.

#include "CoreTestSupport.h"

#include <core/ImageCache.h>

#include <forumlink/TiebaClawerWeb.h>

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace core_test;

namespace {

// The host is made up, because the address is only stored in an item and compared as text; nothing
// in these tests loads it.
const QString PORTRAIT = QStringLiteral("http://portrait.test/sys/portrait/item/tb.1.abc");

// Each call starts from an empty vector, so the result holds just what GetImageUrls appended for
// this one item. The copy into a QStringList lets the tests use contains, first and last and
// compare with a braced list.
QStringList Urls(const TBObject& item)
{
    std::vector<QString> urls;
    GetImageUrls(item, urls);
    return QStringList(urls.begin(), urls.end());
}

QString RealPage(const char* name)
{
    QFile file(QStringLiteral(KORVANE_SHARED_FIXTURES "/real/") + QLatin1String(name));
    // This has to be EXPECT_TRUE, since the ASSERT macros return without a value and cannot be
    // used in a function that returns a QString. With a missing file the test is marked as failed
    // and goes on with an empty page.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing shared fixture " << name;
    return QString::fromUtf8(file.readAll());
}

// One row of the table below. The item is held by its base type, so threads, posts and sub-posts
// share one table; expected is the complete list in order, and an empty one means that not even a
// portrait may be listed.
struct UrlCase {
    const char* name;
    std::shared_ptr<TBObject> item;
    QStringList expected;
};

std::shared_ptr<TBObject> ThreadWith(const QString& summary, const QString& portrait = QString())
{
    auto thread = std::make_shared<ThreadInfo>(Thread(QStringLiteral("1"), QStringLiteral("标题"), summary));
    thread->authorPortraitUrl = portrait;
    return thread;
}

// The picture tag is in the title alone and the summary is plain text, so an address that turns up
// can only have come from the title.
std::shared_ptr<TBObject> TitledThread(const QString& title)
{
    return std::make_shared<ThreadInfo>(Thread(QStringLiteral("1"), title, QStringLiteral("摘要")));
}

std::shared_ptr<TBObject> PostWith(const QString& content, const QString& portrait = QString())
{
    auto post = std::make_shared<PostInfo>(Post(QStringLiteral("2"), content));
    post->authorPortraitUrl = portrait;
    return post;
}

std::shared_ptr<TBObject> LzlWith(const QString& content, const QString& portrait = QString())
{
    auto lzl = std::make_shared<LzlInfo>(Lzl(QStringLiteral("2"), content));
    lzl->authorPortraitUrl = portrait;
    return lzl;
}

}  // namespace

// Each row passes through Urls and is compared as a whole, so a missing, extra or misplaced
// address fails it. In the first row t1.jpg stands in data-original and must not appear, which
// leaves 1.jpg, 2.jpg and then the portrait.
TEST(ImageUrls, ListsThePicturesOfEachKindOfItemInOrderAndThePortraitLast)
{
    const UrlCase cases[] = {
        {"thread: bpic values in order, thumbnails left out, portrait last",
         ThreadWith(QStringLiteral("看图\r\n<ul><li><img src=\"\" data-original=\"http://p/t1.jpg\" bpic=\"http://p/1.jpg\" "
                                   "class=\"threadlist_pic\"/></li><li><img src=\"\" bpic=\"http://p/2.jpg\" /></li></ul>"),
                    PORTRAIT),
         {QStringLiteral("http://p/1.jpg"), QStringLiteral("http://p/2.jpg"), PORTRAIT}},
        {"thread: a post picture tag is no thread picture",
         ThreadWith(QStringLiteral("<img class=\"BDE_Image\" src=\"http://p/3.jpg\">")), {}},
        {"thread: the title is not searched", TitledThread(QStringLiteral("<img bpic=\"http://p/title.jpg\"/>")), {}},
        {"post: post and signature pictures, other classes left out",
         PostWith(QStringLiteral("<img class=\"BDE_Smiley\" src=\"http://s/face.png\">文字"
                                 "<img class=\"BDE_Image\" src=\"http://p/4.jpg\" width=\"560\">"
                                 "<img src=\"http://p/no-class.jpg\">"
                                 "\r\n<img class=\"j_user_sign\" src=\"http://p/sign.jpg\"/>"),
                  PORTRAIT),
         {QStringLiteral("http://p/4.jpg"), QStringLiteral("http://p/sign.jpg"), PORTRAIT}},
        {"post: an other class still lists the portrait",
         PostWith(QStringLiteral("<img class=\"BDE_Smiley\" src=\"http://s/face.png\">"), PORTRAIT), {PORTRAIT}},
        {"post: a bpic attribute alone is no post picture",
         PostWith(QStringLiteral("<img bpic=\"http://p/5.jpg\"/>")), {}},
        {"post: a tag spanning lines is not found",
         PostWith(QStringLiteral("<img class=\"BDE_Image\"\r\nsrc=\"http://p/6.jpg\">")), {}},
        {"sub-post: read like a post",
         LzlWith(QStringLiteral("回复<img class=\"BDE_Image\" src=\"http://p/7.jpg\">"), PORTRAIT),
         {QStringLiteral("http://p/7.jpg"), PORTRAIT}},
        {"sub-post: nothing at all", LzlWith(QStringLiteral("纯文字")), {}},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name tells which rule
    // broke.
    for (const UrlCase& c : cases)
        EXPECT_EQ(Urls(*c.item), c.expected) << c.name;
}

// Two calls on the same vector must give five entries: the one already there, then picture and
// portrait twice. Callers can therefore gather several items in one vector, but have to remove
// duplicates themselves.
TEST(ImageUrls, AppendsWithoutClearing)
{
    const auto post = PostWith(QStringLiteral("<img class=\"BDE_Image\" src=\"http://p/1.jpg\">"), PORTRAIT);
    std::vector<QString> urls{QStringLiteral("earlier")};
    GetImageUrls(*post, urls);
    GetImageUrls(*post, urls);
    const std::vector<QString> expected{QStringLiteral("earlier"), QStringLiteral("http://p/1.jpg"), PORTRAIT,
                                        QStringLiteral("http://p/1.jpg"), PORTRAIT};
    EXPECT_EQ(urls, expected);
}

TEST(ImageUrls, FindsThePicturesOfTheRealThreadList)
{
    std::vector<ThreadInfo> threads;
    ASSERT_TRUE(TiebaClawerWeb::ParseThreadList(RealPage("threadlist-1.html"), threads));

    // The entry of this picture shows it as a thumbnail (data-original) and
    // names the full-size picture in bpic.
    const QString fullSize = QStringLiteral(
        "http://tiebapic.baidu.com/forum/w%3D580%3B/sign=c7870ea5d4fdfc03e578e3b0e4048694/"
        "5bafa40f4bfbfbeda41fce246ff0f736afc31f22.jpg");
    // The thread is looked up through Urls itself, so if the bpic address is not extracted, no
    // thread matches and the assertion below fails.
    const auto shown = std::find_if(threads.begin(), threads.end(), [&](const ThreadInfo& thread) {
        return Urls(thread).contains(fullSize);
    });
    // Must stop the test here, because shown is dereferenced next and end() points to no thread.
    ASSERT_NE(shown, threads.end());
    for (const QString& url : Urls(*shown))
        EXPECT_FALSE(url.contains(QLatin1String("/wh%3D200"))) << url.toStdString() << " is a thumbnail";

    // Only a lower bound is checked, as the sum also takes in any portrait that Urls lists for a
    // thread.
    int listed = 0;
    for (const ThreadInfo& thread : threads)
        listed += int(Urls(thread).size());
    EXPECT_GT(listed, 10) << "the list page shows dozens of pictures";
}

TEST(ImageUrls, FindsThePicturesOfTheRealPostPage)
{
    std::vector<PostInfo> posts;
    ASSERT_EQ(TiebaClawerWeb::GetInstance().GetPosts(QStringLiteral("3922635509"), QStringLiteral("1"),
                                                     RealPage("postpage-1.html"), posts),
              TiebaClawer::POSTS_OK);

    const QString picture = QStringLiteral(
        "https://imgsa.baidu.com/forum/w%3D580/sign=96a5bb33758da9774e2f86238051f872/"
        "c82eb412c8fcc3ce1fc8b1339445d688d43f2060.jpg");
    // The post is found by its raw content, not through Urls, so that the checks on the extracted
    // list stay independent of the search.
    const auto post = std::find_if(posts.begin(), posts.end(),
                                   [&](const PostInfo& p) { return p.content.contains(picture); });
    ASSERT_NE(post, posts.end());
    const QStringList urls = Urls(*post);
    // first() and last() need a non-empty list, so the test ends here if nothing was extracted.
    ASSERT_FALSE(urls.isEmpty());
    EXPECT_EQ(urls.first(), picture);
    ASSERT_FALSE(post->authorPortraitUrl.isEmpty());
    EXPECT_EQ(urls.last(), post->authorPortraitUrl);

    // Portraits are taken off again: a post with a portrait and two listed addresses adds 1, one
    // with a portrait alone adds 0. A portrait that is set but not listed would lower the sum and
    // fail the test too.
    int pictures = 0;
    for (const PostInfo& p : posts)
        pictures += int(Urls(p).size()) - (p.authorPortraitUrl.isEmpty() ? 0 : 1);
    EXPECT_EQ(pictures, 4) << "the page shows four post pictures";
}
