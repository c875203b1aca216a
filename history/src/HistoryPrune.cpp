// Keeping the history within its retention: old items go first, then the
// oldest of what is left until the file fits its size. An item's actions go
// with it (foreign key cascade).

#include <history/HistoryDatabase.h>

#include "SqliteStatement.h"

#include <algorithm>

namespace {

constexpr int64_t SECONDS_PER_DAY = 24 * 60 * 60;

int64_t PragmaValue(sqlite3* db, const char* sql)
{
    CSqliteStatement statement(db, sql);
    return statement.Step() == SQLITE_ROW ? statement.Int(0) : 0;
}

// The bytes the rows take, free pages not counted: what deleting rows lowers at once.
int64_t UsedBytes(sqlite3* db)
{
    return (PragmaValue(db, "PRAGMA page_count") - PragmaValue(db, "PRAGMA freelist_count"))
           * PragmaValue(db, "PRAGMA page_size");
}

int64_t Count(sqlite3* db, const char* sql)
{
    return PragmaValue(db, sql);
}

// Hands the freed pages back and empties the write-ahead log, so that the
// file's size on disk follows.
void GiveSpaceBack(sqlite3* db)
{
    ExecSql(db, "PRAGMA incremental_vacuum");
    ExecSql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace

HistoryPruneResult CHistoryDatabase::Prune(const HistoryRetention& retention, int64_t now)
{
    HistoryPruneResult result;
    result.bytesBefore = SizeBytes();
    const int64_t itemsBefore = Count(m_db, "SELECT count(*) FROM items");
    if (retention.days > 0) {
        const int64_t oldest = now - int64_t(retention.days) * SECONDS_PER_DAY;
        CSqliteStatement items(m_db, "DELETE FROM items WHERE judged < ?1");
        items.Bind(1, oldest).Run();
        CSqliteStatement passes(m_db, "DELETE FROM passes WHERE started < ?1");
        passes.Bind(1, oldest).Run();
    }
    if (retention.maxBytes > 0) {
        CSqliteStatement oldestItems(m_db,
                                     "DELETE FROM items WHERE id IN (SELECT id FROM items ORDER BY judged, id LIMIT ?1)");
        // Rows are of every size: remove the share that is too much, look
        // again, and go on until it fits.
        for (int64_t used = UsedBytes(m_db); used > retention.maxBytes; used = UsedBytes(m_db)) {
            const int64_t items = Count(m_db, "SELECT count(*) FROM items");
            if (items == 0)
                break;
            const double share = double(used - retention.maxBytes) / double(used);
            const int64_t remove = std::clamp<int64_t>(int64_t(double(items) * share) + 1, 1, items);
            if (!oldestItems.Bind(1, remove).Run())
                break;
        }
    }
    result.itemsRemoved = itemsBefore - Count(m_db, "SELECT count(*) FROM items");
    GiveSpaceBack(m_db);
    result.bytesAfter = SizeBytes();
    return result;
}

HistoryPruneResult CHistoryDatabase::PruneAll()
{
    HistoryPruneResult result;
    result.bytesBefore = SizeBytes();
    result.itemsRemoved = Count(m_db, "SELECT count(*) FROM items");
    ExecSql(m_db, "DELETE FROM actions; DELETE FROM items; DELETE FROM passes");
    // Rewritten whole, so that no page of the file still holds a deleted post.
    ExecSql(m_db, "VACUUM");
    ExecSql(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
    result.bytesAfter = SizeBytes();
    return result;
}
