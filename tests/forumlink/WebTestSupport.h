#pragma once
// Shared set-up of the web reader's tests: the captured real answers, our
// own small pages, and a field-by-field comparison of what two reads yield.

#include <forumlink/TBObject.h>

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Failure messages show the text, not the bytes of a QString object.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace WebTest {

// A real answer of the service (third-party data beside the clone).
inline QString RealPage(const char* name)
{
    QFile file(QStringLiteral(KORVANE_SHARED_FIXTURES "/real/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing shared fixture " << name;
    return QString::fromUtf8(file.readAll());
}

// One of our own hand-made pages.
inline QString OwnPage(const char* name)
{
    QFile file(QStringLiteral(KORVANE_TEST_FIXTURES "/forumlink/web/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing fixture " << name;
    return QString::fromUtf8(file.readAll());
}

// Floor time stamps are read in local time; the test runner sets this zone,
// and the expected seconds below were worked out in it.
inline void UseForumTimeZone()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

inline void ExpectSamePosts(const std::vector<PostInfo>& actual, const std::vector<PostInfo>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const PostInfo& a = actual[i];
        const PostInfo& e = expected[i];
        EXPECT_EQ(a.pid, e.pid) << "post " << i;
        EXPECT_EQ(a.floor, e.floor) << "post " << i;
        EXPECT_EQ(a.tid, e.tid) << "post " << i;
        EXPECT_EQ(a.authorName, e.authorName) << "post " << i;
        EXPECT_EQ(a.authorNameShow, e.authorNameShow) << "post " << i;
        EXPECT_EQ(a.authorId, e.authorId) << "post " << i;
        EXPECT_EQ(a.authorPortraitUrl, e.authorPortraitUrl) << "post " << i;
        EXPECT_EQ(a.createTime, e.createTime) << "post " << i;
        EXPECT_EQ(a.levelId, e.levelId) << "post " << i;
        EXPECT_EQ(a.content, e.content) << "post " << i;
        EXPECT_EQ(a.rawSource, e.rawSource) << "post " << i;
    }
}

} // namespace WebTest
