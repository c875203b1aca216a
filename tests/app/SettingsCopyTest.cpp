// A settings object lists its options by address, so a copy made member by
// member would list none and save an empty file. The classes that are
// copied build their own list; the others cannot be copied at all.

#include <base/CookieConfig.h>
#include <base/GlobalConfig.h>
#include <base/Plan.h>
#include <base/RuleFiles.h>
#include <base/UserConfig.h>
#include <core/UserCache.h>
#include <forumlink/ServiceSettings.h>
#include <update/UpdateInfo.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <type_traits>

namespace {

template <class... Config>
constexpr bool NoneCopyable = ((!std::is_copy_constructible_v<Config> && !std::is_copy_assignable_v<Config>) && ...);
static_assert((NoneCopyable<CConfigBase, CKVNCoreConfig, CPlan, CGlobalConfig, CUserConfig, CCookieConfig,
                            CRuleFile<CRule>, CRuleListFile<CIllegalRule>, CServiceSettings>));

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SettingsCopies, ACopySavesWhatTheOriginalHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto savedAlike = [&](const CConfigBase& original, const CConfigBase& copy) {
        const QString first = folder.filePath(QStringLiteral("original.xml"));
        const QString second = folder.filePath(QStringLiteral("copy.xml"));
        EXPECT_TRUE(original.Save(first));
        EXPECT_TRUE(copy.Save(second));
        EXPECT_EQ(ReadBytes(second), ReadBytes(first));
    };

    CUpdateInfo info;
    *info.m_version = QStringLiteral("2.0");
    info.m_files->push_back({QStringLiteral("Plugin/"), QStringLiteral("a.so"), QStringLiteral("http://h/a"),
                             QStringLiteral("00")});
    CUpdateInfo assigned;
    assigned = info;
    savedAlike(info, CUpdateInfo(info));
    savedAlike(info, assigned);
    EXPECT_TRUE(ReadBytes(folder.filePath(QStringLiteral("copy.xml"))).contains("a.so"));

    CUserCache cache;
    cache.m_ignoredTID.Insert(42);
    cache.m_bannedUser.Insert(QStringLiteral("someone"));
    savedAlike(cache, CUserCache(cache));
    EXPECT_TRUE(ReadBytes(folder.filePath(QStringLiteral("copy.xml"))).contains("someone"));
}

}  // namespace
