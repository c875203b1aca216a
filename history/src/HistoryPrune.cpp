// Keeping the history within its retention: old items go first, then the
// oldest of what is left until the file fits its size. An item's actions go
// with it (foreign key cascade). Each step is checked: the pruning reports
// what it really did, not what it set out to do.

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

// Records the step that failed with the connection's last error.
void Fail(sqlite3* db, HistoryPruneStep step, HistoryPruneResult& result)
{
    const int code = sqlite3_extended_errcode(db) & 0xff;
    result.failed = step;
    result.error = QString::fromUtf8(sqlite3_errmsg(db));
    result.busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Runs a statement that deletes items; adds the items it removed (not the
// actions the cascade took with them) to removed.
bool DeleteItems(sqlite3* db, CSqliteStatement& statement, int64_t& removed)
{
    if (!statement.Run())
        return false;
    removed += sqlite3_changes64(db);
    return true;
}

// Commits the transaction the removal ran in, or rolls it back: false then,
// with the failure recorded and nothing removed.
bool Finish(sqlite3* db, bool done, HistoryPruneResult& result)
{
    if (done && ExecSql(db, "COMMIT"))
        return true;
    Fail(db, HistoryPruneStep::REMOVE, result);
    ExecSql(db, "ROLLBACK");
    return false;
}

// Writes the write-ahead log back into the file and empties it. The pragma
// of the same name reports a checkpoint a reader kept from completing as a
// row, not as an error; the call returns it.
bool Checkpoint(sqlite3* db, HistoryPruneResult& result)
{
    int logFrames = 0;
    int written = 0;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &written) == SQLITE_OK)
        return true;
    Fail(db, HistoryPruneStep::CHECKPOINT, result);
    return false;
}

}  // namespace

HistoryPruneResult CHistoryDatabase::Prune(const HistoryRetention& retention, int64_t now)
{
    HistoryPruneResult result;
    result.bytesBefore = SizeBytes();
    if (!ExecSql(m_db, "BEGIN IMMEDIATE")) {
        Fail(m_db, HistoryPruneStep::REMOVE, result);
        result.bytesAfter = SizeBytes();
        return result;
    }
    int64_t removed = 0;
    bool done = true;
    if (retention.days > 0) {
        const int64_t oldest = now - int64_t(retention.days) * SECONDS_PER_DAY;
        CSqliteStatement items(m_db, "DELETE FROM items WHERE judged < ?1");
        CSqliteStatement passes(m_db, "DELETE FROM passes WHERE started < ?1");
        done = DeleteItems(m_db, items.Bind(1, oldest), removed) && passes.Bind(1, oldest).Run();
    }
    if (done && retention.maxBytes > 0) {
        CSqliteStatement oldestItems(m_db,
                                     "DELETE FROM items WHERE id IN (SELECT id FROM items ORDER BY judged, id LIMIT ?1)");
        // Rows are of every size: remove the share that is too much, look
        // again, and go on until it fits.
        for (int64_t used = UsedBytes(m_db); done && used > retention.maxBytes; used = UsedBytes(m_db)) {
            const int64_t items = Count(m_db, "SELECT count(*) FROM items");
            if (items == 0)
                break;
            const double share = double(used - retention.maxBytes) / double(used);
            const int64_t remove = std::clamp<int64_t>(int64_t(double(items) * share) + 1, 1, items);
            done = DeleteItems(m_db, oldestItems.Bind(1, remove), removed);
        }
    }
    if (Finish(m_db, done, result)) {
        result.itemsRemoved = removed;
        // Hands the freed pages back and empties the write-ahead log, so
        // that the file's size on disk follows.
        if (!ExecSql(m_db, "PRAGMA incremental_vacuum"))
            Fail(m_db, HistoryPruneStep::REWRITE, result);
        else
            Checkpoint(m_db, result);
    }
    result.bytesAfter = SizeBytes();
    return result;
}

HistoryPruneResult CHistoryDatabase::PruneAll()
{
    HistoryPruneResult result;
    result.bytesBefore = SizeBytes();
    int64_t removed = 0;
    bool done = ExecSql(m_db, "BEGIN IMMEDIATE");
    if (!done) {
        Fail(m_db, HistoryPruneStep::REMOVE, result);
        result.bytesAfter = SizeBytes();
        return result;
    }
    {
        CSqliteStatement items(m_db, "DELETE FROM items");
        done = ExecSql(m_db, "DELETE FROM actions") && DeleteItems(m_db, items, removed)
               && ExecSql(m_db, "DELETE FROM passes");
    }
    if (Finish(m_db, done, result)) {
        result.itemsRemoved = removed;
        // Rewritten whole, so that no page of the file still holds a deleted
        // post; the rewritten pages reach the file with the checkpoint.
        if (!ExecSql(m_db, "VACUUM"))
            Fail(m_db, HistoryPruneStep::REWRITE, result);
        else
            Checkpoint(m_db, result);
    }
    result.bytesAfter = SizeBytes();
    return result;
}
