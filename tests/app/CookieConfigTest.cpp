// The login cookie on disk: sealed with the user's own key, plain files still
// read, and never written in the clear.

#include "BaseTestSupport.h"

#include <base/CookieConfig.h>
#include <base/CookieProtection.h>

#include <QFileInfo>

#include <sys/stat.h>

using namespace base_test;

namespace {

const QString COOKIE = QStringLiteral("BDUSS=AbC-d~12345678901234567890;STOKEN=0123456789abcdef;");

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class CookieConfigTest : public DataFolderTest {
protected:
    QString CookieFile() const { return Data() + QStringLiteral("/ck.xml"); }

    void Saved(const QString& cookie)
    {
        CCookieConfig config;
        *config.m_cookie = cookie;
        EXPECT_TRUE(config.Save(CookieFile()));
    }
};

TEST_F(CookieConfigTest, SavedCookieIsSealedWithAPrivateKeyAndReadsBack)
{
    ASSERT_FALSE(QFileInfo::exists(KeyPath()));
    Saved(COOKIE);

    const QByteArray file = ReadFile(CookieFile());
    EXPECT_FALSE(file.contains("BDUSS")) << file.constData();
    EXPECT_FALSE(file.contains("0123456789abcdef")) << file.constData();
    EXPECT_EQ(ModeOf(KeyPath()), 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(KeyPath()).absolutePath()), 0700u);
    EXPECT_EQ(QFileInfo(KeyPath()).size(), 32);

    CCookieConfig loaded;
    ASSERT_TRUE(loaded.Load(CookieFile()));
    EXPECT_EQ(*loaded.m_cookie, COOKIE);
    EXPECT_FALSE(loaded.m_cookie.Unopenable());

    // A fresh nonce each time: the same cookie never gives the same file twice.
    Saved(COOKIE);
    EXPECT_NE(ReadFile(CookieFile()), file);
}

TEST_F(CookieConfigTest, PlainFileIsReadAsItStandsAndRewrittenSealed)
{
    ASSERT_TRUE(WriteFile(CookieFile(), XmlFile("Cookie", "Cookie", COOKIE)));

    CCookieConfig config;
    ASSERT_TRUE(config.Load(CookieFile()));
    EXPECT_EQ(*config.m_cookie, COOKIE);
    EXPECT_FALSE(config.m_cookie.Unopenable());

    ASSERT_TRUE(config.Save(CookieFile()));
    EXPECT_FALSE(ReadFile(CookieFile()).contains("BDUSS"));
    CCookieConfig again;
    ASSERT_TRUE(again.Load(CookieFile()));
    EXPECT_EQ(*again.m_cookie, COOKIE);
}

// No cookie file is megabytes long: such a file is not read, and is kept
// aside before a save replaces it.
TEST_F(CookieConfigTest, AFileFarLargerThanACookieIsNotRead)
{
    QByteArray huge = XmlFile("Cookie", "Cookie", COOKIE);
    huge.insert(huge.indexOf('\n') + 1, "<!--" + QByteArray(2 << 20, ' ') + "-->");
    ASSERT_TRUE(WriteFile(CookieFile(), huge));
    CCookieConfig config;
    EXPECT_FALSE(config.Load(CookieFile()));
    EXPECT_TRUE(config.m_cookie->isEmpty());
    EXPECT_EQ(config.UnreadFile(), CookieFile());
}

TEST_F(CookieConfigTest, CookieSealedWithAnotherKeyIsReportedUnopenable)
{
    Saved(COOKIE);
    const QByteArray sealedFile = ReadFile(CookieFile());
    // Another user's key, or the folder moved to another machine.
    ASSERT_TRUE(QFile::remove(KeyPath()));
    ASSERT_TRUE(PrepareCookieKey());

    CCookieConfig config;
    ASSERT_TRUE(config.Load(CookieFile()));
    EXPECT_TRUE(config.m_cookie.Unopenable());
    EXPECT_NE(*config.m_cookie, COOKIE);
    EXPECT_TRUE(sealedFile.contains(config.m_cookie->toUtf8()));

    // The flag belongs to the file read last.
    ASSERT_TRUE(config.Load(Data() + QStringLiteral("/missing.xml")) == false);
    EXPECT_FALSE(config.m_cookie.Unopenable());
}

TEST_F(CookieConfigTest, ACookieThisKeyCannotOpenIsSavedAsItWasRead)
{
    Saved(COOKIE);
    const QByteArray ownersKey = ReadFile(KeyPath());
    ASSERT_TRUE(QFile::remove(KeyPath()));
    ASSERT_TRUE(PrepareCookieKey());
    const QByteArray othersKey = ReadFile(KeyPath());

    // Saved under the other key (switching accounts, leaving the program),
    // the owner's login must survive.
    CCookieConfig other;
    ASSERT_TRUE(other.Load(CookieFile()));
    ASSERT_TRUE(other.m_cookie.Unopenable());
    ASSERT_TRUE(other.Save(CookieFile()));
    ASSERT_TRUE(WriteFile(KeyPath(), ownersKey));
    CCookieConfig owner;
    ASSERT_TRUE(owner.Load(CookieFile()));
    EXPECT_FALSE(owner.m_cookie.Unopenable());
    EXPECT_EQ(*owner.m_cookie, COOKIE);

    // A new login given under the other key replaces it, sealed with that key.
    ASSERT_TRUE(WriteFile(KeyPath(), othersKey));
    ASSERT_TRUE(other.Load(CookieFile()));
    ASSERT_TRUE(other.m_cookie.Unopenable());
    *other.m_cookie = QStringLiteral("BDUSS=new;STOKEN=new;");
    EXPECT_FALSE(other.m_cookie.Unopenable());
    ASSERT_TRUE(other.Save(CookieFile()));
    EXPECT_FALSE(ReadFile(CookieFile()).contains("BDUSS"));
    CCookieConfig again;
    ASSERT_TRUE(again.Load(CookieFile()));
    EXPECT_EQ(*again.m_cookie, QStringLiteral("BDUSS=new;STOKEN=new;"));
}

TEST_F(CookieConfigTest, WithoutAKeyNothingIsWrittenInTheClear)
{
    Saved(COOKIE);
    const QByteArray before = ReadFile(CookieFile());
    // A config folder that cannot hold a key: a file stands in its place.
    const QString blocked = Data() + QStringLiteral("/not-a-folder");
    ASSERT_TRUE(WriteFile(blocked, "x"));
    qputenv("XDG_CONFIG_HOME", blocked.toUtf8());

    CCookieConfig config;
    *config.m_cookie = QStringLiteral("BDUSS=other;STOKEN=other;");
    EXPECT_FALSE(config.Save(CookieFile()));
    EXPECT_EQ(ReadFile(CookieFile()), before);

    // An empty cookie needs no key and is stored as an empty element.
    CCookieConfig empty;
    ASSERT_TRUE(empty.Save(CookieFile()));
    ASSERT_TRUE(empty.Load(CookieFile()));
    EXPECT_TRUE(empty.m_cookie->isEmpty());
}

TEST_F(CookieConfigTest, DamagedKeyIsNeitherUsedNorReplaced)
{
    ASSERT_TRUE(WriteFile(KeyPath(), "short"));
    CCookieConfig config;
    *config.m_cookie = COOKIE;
    EXPECT_FALSE(config.Save(CookieFile()));
    EXPECT_EQ(ReadFile(KeyPath()), QByteArray("short"));
}

}  // namespace
