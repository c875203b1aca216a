/*
 * Checks what CUserCache keeps when it is saved, loaded and changed from several threads at once.
 * A load replaces what the cache held: the ignored sets come from the XML, the handled sets are
 * seeded from them, and the deleted set starts empty. The handled and deleted sets live in memory
 * and are left out of the file. The tests build their own caches, and those that touch the disk
 * use a temporary folder, so they do not depend on each other's order.
 */
#include <core/UserCache.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

bool LoadCache(CUserCache& cache, const std::string& body)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Cache>" + body + "</Cache>";
    return cache.LoadFromString(xml.data(), xml.size());
}

TEST(UserCacheTest, LoadSeedsTheHandledSetsAndForgetsDeletions)
{
    CUserCache cache;
    // These values are missing from the XML below, so a load that merged instead of replacing
    // would leave them behind. IgnoredLZLID is absent altogether, and the 4 must go all the same.
    cache.m_handledTID.Insert(1);
    cache.m_handledPID.Insert(2);
    cache.m_handledPID.Insert(3);
    cache.m_handledLZLID.Insert(4);
    cache.m_deletedTID.Insert(9);

    ASSERT_TRUE(LoadCache(cache, "<IgnoredTID><item><value>11</value></item></IgnoredTID>"
                                 "<IgnoredPID><item><value>5</value></item></IgnoredPID>"));
    EXPECT_EQ(cache.m_handledTID.Snapshot(), (std::set<int64_t>{11}));
    EXPECT_EQ(cache.m_handledPID.Snapshot(), (std::set<int64_t>{5}));
    EXPECT_EQ(cache.m_handledLZLID.Size(), 0u);
    EXPECT_EQ(cache.m_deletedTID.Size(), 0u) << "threads deleted before the load may be scanned again";

    // A failed load falls back to an empty cache the same way.
    cache.m_deletedTID.Insert(9);
    // Well-formed XML under another root: the refusal comes from the root, not from broken syntax.
    // The handled and ignored PID sets held 5 from the load above, so finding them empty shows
    // that the failed load cleared them.
    const std::string wrongRoot = "<Plan/>";
    EXPECT_FALSE(cache.LoadFromString(wrongRoot.data(), wrongRoot.size()));
    EXPECT_EQ(cache.m_handledPID.Size(), 0u);
    EXPECT_EQ(cache.m_ignoredPID.Size(), 0u);
    EXPECT_EQ(cache.m_deletedTID.Size(), 0u);
}

TEST(UserCacheTest, SaveAndLoadKeepEverySavedCollectionAndNothingElse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("cache.xml"));
    // Spaces at both ends, characters XML must escape, and an emoji that takes two UTF-16 units: a
    // trimmed, unescaped or split name would no longer compare equal. It serves as value, key and
    // set member.
    const QString oddName = QStringLiteral(" 用户<&>\"😀 ");

    CUserCache cache;
    // This is 2^53 + 1; a detour through double would bring it back as 9007199254740992.
    cache.m_ignoredTID.Insert(9007199254740993);  // beyond double precision
    cache.m_ignoredPID.Insert(-4);
    cache.m_ignoredLZLID.Insert(6);
    cache.m_reply.Set(100, 25);
    cache.m_lastAuthor.Set(100, oddName);
    cache.m_trigCount.Set(oddName, 3);
    cache.m_bannedUser.Insert(oddName);
    cache.m_defriendedUser.Insert(QStringLiteral("b"));
    cache.m_handledPID.Insert(77);
    cache.m_deletedTID.Insert(88);
    ASSERT_TRUE(cache.Save(path));

    CUserCache loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.m_ignoredTID.Snapshot(), (std::set<int64_t>{9007199254740993}));
    EXPECT_EQ(loaded.m_ignoredPID.Snapshot(), (std::set<int64_t>{-4}));
    EXPECT_EQ(loaded.m_ignoredLZLID.Snapshot(), (std::set<int64_t>{6}));
    EXPECT_EQ(loaded.m_reply.Find(100), 25);
    EXPECT_EQ(loaded.m_lastAuthor.Find(100), oddName);
    EXPECT_EQ(loaded.m_trigCount.Find(oddName), 3);
    EXPECT_TRUE(loaded.m_bannedUser.Contains(oddName));
    EXPECT_TRUE(loaded.m_defriendedUser.Contains(QStringLiteral("b")));
    EXPECT_EQ(loaded.m_handledPID.Snapshot(), (std::set<int64_t>{-4})) << "seeded from the ignore set only";
    EXPECT_FALSE(loaded.m_deletedTID.Contains(88));

    // The copy is a full one, in-memory sets included.
    const CUserCache copy(cache);
    EXPECT_TRUE(copy.m_handledPID.Contains(77));
    EXPECT_TRUE(copy.m_deletedTID.Contains(88));
    EXPECT_EQ(copy.m_trigCount.Find(oddName), 3);
}

// The save after a failed load writes a fresh cache; what the file held is
// kept beside it, as for every other settings file.
TEST(UserCacheTest, SavingOverACacheThatCouldNotBeReadKeepsACopyOfIt)
{
    std::string manyIds;
    for (int id = 1; id <= 5000; ++id)
        manyIds += "<item><value>" + std::to_string(id) + "</value></item>";
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"cut short", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Cache><IgnoredTID>" + manyIds},
        // The fast reader has read (and given back) the first list when it
        // meets the damage.
        {"damaged after a list read well",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Cache><IgnoredTID>" + manyIds +
             "</IgnoredTID><IgnoredPID><item><value>5</value></itemm></IgnoredPID></Cache>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("cache.xml"));
        {
            // The block closes the file, which flushes Qt's write buffer, before Load opens the
            // same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.text.data(), qint64(row.text.size()));
        }
        CUserCache cache;
        ASSERT_FALSE(cache.Load(path));
        // 7 is also among the 1 to 5000 in the damaged file, so reading back exactly {7} shows
        // that none of the half-read ids slipped into the new save.
        cache.m_ignoredTID.Insert(7);
        ASSERT_TRUE(cache.Save(path));

        QFile kept(path + QStringLiteral(".damaged"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll().toStdString(), row.text);
        CUserCache reread;
        ASSERT_TRUE(reread.Load(path));
        EXPECT_EQ(reread.m_ignoredTID.Snapshot(), (std::set<int64_t>{7}));
    }
}

TEST(UserCacheTest, UpdateCreatesMissingEntriesFromZero)
{
    CUserCache cache;
    // Update hands the lambda the stored value by reference and returns what the lambda returns: a
    // missing count starts at 0, so the calls give 1 and then 2.
    auto countOne = [](int& count) { return ++count; };
    EXPECT_EQ(cache.m_trigCount.Update(QStringLiteral("spammer"), countOne), 1);
    EXPECT_EQ(cache.m_trigCount.Update(QStringLiteral("spammer"), countOne), 2);

    // The scan compares the last replier, adding a missing entry as empty.
    EXPECT_TRUE(cache.m_lastAuthor.Update(7, [](QString& last) { return last.isEmpty(); }));
    EXPECT_EQ(cache.m_lastAuthor.Find(7), QString());
    EXPECT_EQ(cache.m_lastAuthor.Find(8), std::nullopt);
}

// Workers and the operation thread change the cache while the window saves it.
TEST(UserCacheTest, SavingWhileOtherThreadsChangeTheCacheWritesWholeSnapshots)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("cache.xml"));
    constexpr int WORKERS = 4;
    constexpr int ROUNDS = 500;

    CUserCache cache;
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < WORKERS; ++w) {
        workers.emplace_back([&cache, w] {
            for (int i = 0; i < ROUNDS; ++i) {
                cache.m_trigCount.Update(QStringLiteral("spammer"), [](int& count) { return ++count; });
                // Worker w owns the keys from w * 500 to w * 500 + 499, so the four write 2000
                // distinct ids. The m_reply and m_lastAuthor keys are the same 500 for all of
                // them, so those writes collide.
                cache.m_handledPID.Insert(int64_t(w) * ROUNDS + i);
                cache.m_reply.Set(i, w);
                cache.m_lastAuthor.Set(i, QString::number(w));
            }
        });
    }
    // At least one save, even when the workers finish before this thread runs.
    std::thread saver([&] {
        do
            EXPECT_TRUE(cache.Save(path));
        while (!done);
    });
    // The flag is set after the workers are joined, so saves go on for as long as they run.
    for (std::thread& worker : workers)
        worker.join();
    done = true;
    saver.join();

    EXPECT_EQ(cache.m_trigCount.Find(QStringLiteral("spammer")), WORKERS * ROUNDS) << "no increment was lost";
    EXPECT_EQ(cache.m_handledPID.Size(), size_t(WORKERS * ROUNDS));

    CUserCache saved;
    ASSERT_TRUE(saved.Load(path)) << "the last save left a complete file";

    // The saver's last save may have begun before the last change, so the counts are checked
    // against a save made now, with all threads joined.
    ASSERT_TRUE(cache.Save(path));
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.m_trigCount.Find(QStringLiteral("spammer")), WORKERS * ROUNDS);
    EXPECT_EQ(saved.m_reply.Size(), size_t(ROUNDS));
}

}  // namespace
