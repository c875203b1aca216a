#pragma once
// One account's moderation history: "history.sqlite" in the account's
// folder, readable by the account's user alone (0600), in WAL mode so that
// readers (the statistics window, korvane-cli history) go on beside the
// writer. Each row names its forum; a database opened for a forum reads and
// writes that forum's rows only (an empty forum reads every forum).
//
// One object is one connection: use it from one thread at a time. Every
// thread that reads opens its own; SQLite lets them all read at once.
// Every value reaches SQLite as a bound parameter.

#include <history/HistoryRecords.h>
#include <history/HistoryTypes.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

// The file name inside an account folder.
extern const QString HISTORY_FILE;  // "history.sqlite"

class CHistoryDatabase {
public:
    // The schema this build writes; older files are migrated as they open.
    static constexpr int SCHEMA_VERSION = 2;

    struct OpenReport {
        // The file was no database, a damaged one or another program's
        // database, and was moved to this path, with its -wal and -shm
        // companions beside it; a new one was started. A file of a newer
        // schema than this build knows, and one that could not be read for
        // any other reason (a companion file that cannot be opened or
        // written, a lock, a read error), is left as it is, with error set.
        QString damagedCopy;
        // The schema version the file had before it was migrated (0: new).
        int migratedFrom = 0;
        // Why nothing could be opened, in the system's words; empty on success.
        QString error;
    };

    // Opens (or creates) the database at path. Null with report->error set
    // when neither the file nor a new one in its place can be used.
    static std::unique_ptr<CHistoryDatabase> Open(const QString& path, const QString& forum, OpenReport* report);
    ~CHistoryDatabase();
    CHistoryDatabase(const CHistoryDatabase&) = delete;
    CHistoryDatabase& operator=(const CHistoryDatabase&) = delete;

    const QString& Path() const { return m_path; }
    const QString& Forum() const { return m_forum; }

    // Writes every record in one transaction, in order. An item judged again
    // keeps its row: an item a rule caught stays as it was first caught (its
    // time, day, rule, matched text and text), one no rule caught takes the
    // newer judgement. Operations and answers find
    // their item by its ids, and an item never judged (an operation a plug-in
    // handed in) is stored with them. False when the transaction failed;
    // then nothing of the batch is kept.
    bool Write(const std::vector<HistoryRecord>& batch);

    // Flagged items, newest first.
    std::vector<HistoryEntry> List(const HistoryFilter& filter) const;
    HistoryStats Stats(std::optional<int64_t> since, std::optional<int64_t> until) const;
    // Every stored item judged in the span, flagged or not, oldest first,
    // one at a time: a long history never sits in memory whole.
    // visit returns false to stop.
    void ForEachItem(std::optional<int64_t> since, std::optional<int64_t> until,
                     const std::function<bool(HistoryItem&&)>& visit) const;
    int64_t ItemCount() const;

    // Removes the items judged before now − days, then the oldest until the
    // file fits maxBytes, and gives the freed space back to the file system.
    // Applies to every forum of the file: the size is the file's. The
    // removal is one transaction: all of it or, failed, none.
    HistoryPruneResult Prune(const HistoryRetention& retention, int64_t now);
    // Empties the whole file, every forum, and rewrites it so that none of
    // the removed text stays in it. The result says which step failed.
    HistoryPruneResult PruneAll();
    // The file's size with its write-ahead log.
    int64_t SizeBytes() const;

    // Last SQLite error text, for reports.
    QString LastError() const;

private:
    CHistoryDatabase(sqlite3* db, QString path, QString forum);

    sqlite3* m_db;
    const QString m_path;
    const QString m_forum;
};
