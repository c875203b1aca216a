// A program killed while it records loses at most what was not yet written,
// and the file opens cleanly after it.

#include "HistoryTestSupport.h"

#include <QProcess>

#include <sqlite3.h>

using namespace history_test;

TEST(HistoryCrash, KilledDuringAPassTheHistoryKeepsWhatWasWrittenAndOpensCleanly)
{
    HistoryFolder folder;
    QProcess child;
    child.start(QStringLiteral(KORVANE_BIN_DIR "/history-crash-child"), {folder.Path()});
    ASSERT_TRUE(child.waitForStarted());
    uint64_t written = 0;
    // Killed in the middle of its writing, well after the first batches.
    while (written < 3000) {
        if (!child.canReadLine()) {
            ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
            continue;
        }
        written = child.readLine().trimmed().toULongLong();
    }
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    CHistoryDatabase::OpenReport report;
    auto db = folder.Open(QStringLiteral("测试"), &report);
    ASSERT_TRUE(db) << report.error.toStdString();
    EXPECT_TRUE(report.damagedCopy.isEmpty());
    // Every record reported written is there (one of them the pass).
    EXPECT_GE(db->ItemCount() + 1, int64_t(written));
    EXPECT_GE(db->Stats(std::nullopt, std::nullopt).passes, 1);
    db.reset();

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.Path()).constData(), &raw), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(raw);
}
