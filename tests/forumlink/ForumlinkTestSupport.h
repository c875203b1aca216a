#pragma once
// Shared set-up of the Forumlink tests: the captured real answers and our own
// small pages, the service's host roles pointed at a server on 127.0.0.1 or
// at placeholders, a private working folder for the diagnostic dumps, the
// client signature worked out independently, and a member-by-member
// comparison of what two reads of one page yield.

#include "../support/QtPrinters.h"

#include "RecordingServer.h"
#include "../support/ScopedWorkingFolder.h"

#include <forumlink/ServiceSettings.h>
#include <forumlink/TBObject.h>
#include <helper/HTTPHelper.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <ostream>
#include <vector>

namespace ForumlinkTest {

// A real answer of the service (third-party data beside the clone).
inline QString RealPage(const char* name)
{
    QFile file(QStringLiteral(KORVANE_SHARED_FIXTURES "/real/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing shared fixture " << name;
    return QString::fromUtf8(file.readAll());
}

// One of our own hand-made pages, named below tests/fixtures/forumlink/
// ("web/…" or "client/…").
inline QString OwnPage(const char* path)
{
    QFile file(QStringLiteral(KORVANE_TEST_FIXTURES "/forumlink/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing fixture " << path;
    return QString::fromUtf8(file.readAll());
}

// Hosts that only end up in generated markup; no request goes to them.
inline const QString STATIC_HOST = QStringLiteral("http://static.test");
inline const QString ASSET_HOST = QStringLiteral("http://asset.test");
inline const QString PORTRAIT_HOST = QStringLiteral("http://portrait.test");
inline const QString FLASH_PLAYER_URL = QStringLiteral("http://flash.test/player");
// Not the built-in key: requests must sign with the configured one.
inline const QString SIGN_KEY = QStringLiteral("korvane-test!!");
// Nothing listens there (the discard port): for tests that only parse.
inline const QString NO_SERVER = QStringLiteral("http://127.0.0.1:9");

// Points the request hosts at server (a base URL) and the markup hosts at the
// placeholders above.
inline void UseService(const QString& server)
{
    CServiceSettings& service = CServiceSettings::GetInstance();
    service.m_webHost = server;
    service.m_clientHost = server;
    service.m_portraitHost = PORTRAIT_HOST;
    service.m_staticHost = STATIC_HOST;
    service.m_assetHost = ASSET_HOST;
    service.m_flashPlayerUrl = FLASH_PLAYER_URL;
    service.m_clientSignKey = SIGN_KEY;
}

// The signature by its rule: upper-case hex MD5 of the UTF-8 form without
// its "&" separators, followed by the signing key.
inline QString Sign(const QString& form, const QString& key = SIGN_KEY)
{
    QString text = form;
    text.remove(QLatin1Char('&'));
    text += key;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// The zone the test runner sets; times printed by the service's pages are in it.
inline void UseForumTimeZone()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

// Runs the machine in another zone for a scope; readers of the service's
// clock must not notice.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        qputenv("TZ", m_saved);
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray m_saved;
};

// The machine zones every reader of the service's clock is tried in.
inline constexpr const char* MACHINE_ZONES[] = {"Asia/Shanghai", "UTC", "America/New_York"};

// Tests that only parse: the markup hosts point at the placeholders, and the
// built-in settings come back afterwards.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { UseService(NO_SERVER); }
    void TearDown() override { CServiceSettings::GetInstance().UseDefault(); }
};

// Runs each test in an empty folder of its own: the code under test writes
// its diagnostic dumps into the working folder.
class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder.emplace(); }
    void TearDown() override { m_folder.reset(); }

    static bool DumpExists(const char* name) { return QFile::exists(QLatin1String(name)); }
    // A dump as the user would open it: code page 936.
    static QString ReadDump(const char* name)
    {
        QFile file{QLatin1String(name)};
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringDecoder decoder("GB18030");
        return decoder(file.readAll());
    }

private:
    std::optional<ScopedWorkingFolder> m_folder;
};

// Tests that talk to the service: every request host is a recording server
// on 127.0.0.1, and an answer that does not come within timeLimitMs is a
// timeout. Short by default, so the cases that wait for one stay quick.
class ServerTest : public WorkingFolderTest {
protected:
    explicit ServerTest(int timeLimitMs = 300) : m_testTimeLimit(timeLimitMs) {}

    void SetUp() override
    {
        WorkingFolderTest::SetUp();
        UseService(server.BaseUrl());
        m_timeLimit = GetHTTPTimeLimit();
        SetHTTPTimeLimit(m_testTimeLimit);
    }
    void TearDown() override
    {
        SetHTTPTimeLimit(m_timeLimit);
        CServiceSettings::GetInstance().UseDefault();
        WorkingFolderTest::TearDown();
    }

    RecordingServer server;

private:
    int m_testTimeLimit;
    int m_timeLimit = HTTP_DEFAULT_TIME_LIMIT_MS;
};

// The members every forum object has.
inline void ExpectSameBase(const TBObject& actual, const TBObject& expected)
{
    EXPECT_EQ(actual.objectType, expected.objectType);
    EXPECT_EQ(actual.rawSource, expected.rawSource);
    EXPECT_EQ(actual.tid, expected.tid);
    EXPECT_EQ(actual.authorName, expected.authorName);
    EXPECT_EQ(actual.authorNameShow, expected.authorNameShow);
    EXPECT_EQ(actual.authorId, expected.authorId);
    EXPECT_EQ(actual.authorPortraitUrl, expected.authorPortraitUrl);
    EXPECT_EQ(actual.createTime, expected.createTime);
}

inline void ExpectSameAdded(const ThreadInfo& actual, const ThreadInfo& expected)
{
    EXPECT_EQ(actual.replyNum, expected.replyNum);
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.summary, expected.summary);
    EXPECT_EQ(actual.lastReplyer, expected.lastReplyer);
}

inline void ExpectSameAdded(const PostInfo& actual, const PostInfo& expected)
{
    EXPECT_EQ(actual.pid, expected.pid);
    EXPECT_EQ(actual.floor, expected.floor);
    EXPECT_EQ(actual.levelId, expected.levelId);
    EXPECT_EQ(actual.content, expected.content);
}

inline void ExpectSameAdded(const LzlInfo& actual, const LzlInfo& expected)
{
    EXPECT_EQ(actual.commentId, expected.commentId);
    EXPECT_EQ(actual.floor, expected.floor);
    EXPECT_EQ(actual.content, expected.content);
}

// Two reads of one page: the same items, in the same order, member by member.
template <class Item>
void ExpectSameItems(const std::vector<Item>& actual, const std::vector<Item>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i);
        ExpectSameBase(actual[i], expected[i]);
        ExpectSameAdded(actual[i], expected[i]);
    }
}

} // namespace ForumlinkTest
