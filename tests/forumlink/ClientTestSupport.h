#pragma once
// Shared set-up of the client reader's and the forum context's tests: the
// service's host roles, the hand-made answers, a private working folder for
// the diagnostic dumps, and the client signature worked out independently.

#include <forumlink/ServiceSettings.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ClientTest {

// Hosts that only end up in generated markup; no request goes to them.
inline const QString STATIC_HOST = QStringLiteral("http://static.test");
inline const QString ASSET_HOST = QStringLiteral("http://asset.test");
inline const QString PORTRAIT_HOST = QStringLiteral("http://portrait.test");
inline const QString FLASH_PLAYER_URL = QStringLiteral("http://flash.test/player");
// Not the built-in key: requests must sign with the configured one.
inline const QString SIGN_KEY = QStringLiteral("korvane-test!!");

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

inline QString ReadFixture(const char* name)
{
    QFile file(QStringLiteral(KORVANE_TEST_FIXTURES "/forumlink/client/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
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

// Runs each test in an empty folder of its own: the code under test writes
// its diagnostic dumps into the working folder.
class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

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
    QTemporaryDir m_folder;
    QString m_previous;
};

} // namespace ClientTest
