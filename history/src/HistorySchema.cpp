#include "HistorySchema.h"

#include "SqliteStatement.h"

#include <history/HistoryDatabase.h>

#include <QByteArray>

namespace {

// Version 1: items with their verdict, and what was done about them.
// The body (a thread's summary, a post's text) is zlib-compressed UTF-8.
const char* const SCHEMA_1 = R"sql(
CREATE TABLE items(
  id INTEGER PRIMARY KEY,
  forum TEXT NOT NULL,
  kind INTEGER NOT NULL,
  tid TEXT NOT NULL,
  pid TEXT NOT NULL DEFAULT '',
  cid TEXT NOT NULL DEFAULT '',
  floor TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  author_name TEXT NOT NULL DEFAULT '',
  author_show TEXT NOT NULL DEFAULT '',
  author_id TEXT NOT NULL DEFAULT '',
  author_portrait TEXT NOT NULL DEFAULT '',
  level TEXT NOT NULL DEFAULT '',
  reply_num TEXT NOT NULL DEFAULT '',
  last_replyer TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL DEFAULT 0,
  body BLOB,
  judged INTEGER NOT NULL,
  flagged INTEGER NOT NULL DEFAULT 0,
  rule TEXT NOT NULL DEFAULT '',
  message TEXT NOT NULL DEFAULT '',
  force_confirm INTEGER NOT NULL DEFAULT 0,
  pos INTEGER NOT NULL DEFAULT 0,
  length INTEGER NOT NULL DEFAULT 0,
  UNIQUE(forum, kind, tid, pid, cid)
);
CREATE INDEX items_judged ON items(judged);
CREATE TABLE actions(
  id INTEGER PRIMARY KEY,
  item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  kind INTEGER NOT NULL,
  result INTEGER NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX actions_item ON actions(item);
)sql";

// Version 2: the local day of each verdict (the statistics count by day
// without reading every row's time through the calendar), the matched
// text, the scan passes, and one index by time that answers the statistics
// alone and serves the list and the retention as the first one did.
const char* const MIGRATE_1_TO_2 = R"sql(
ALTER TABLE items ADD COLUMN day INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN matched TEXT NOT NULL DEFAULT '';
UPDATE items SET day = CAST(strftime('%Y%m%d', judged, 'unixepoch', 'localtime') AS INTEGER);
CREATE TABLE passes(
  id INTEGER PRIMARY KEY,
  forum TEXT NOT NULL,
  started INTEGER NOT NULL,
  ended INTEGER
);
CREATE INDEX passes_started ON passes(started);
DROP INDEX items_judged;
CREATE INDEX items_by_time ON items(judged, flagged, forum, rule, day, force_confirm);
)sql";

bool SetVersion(sqlite3* db, int version)
{
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    return ExecSql(db, sql.constData());
}

}  // namespace

bool CreateHistorySchemaVersion1(sqlite3* db)
{
    const QByteArray id = "PRAGMA application_id = " + QByteArray::number(HISTORY_APPLICATION_ID);
    return ExecSql(db, id.constData()) && ExecSql(db, SCHEMA_1) && SetVersion(db, 1);
}

bool CreateHistorySchema(sqlite3* db)
{
    return CreateHistorySchemaVersion1(db) && MigrateHistorySchema(db, 1);
}

bool MigrateHistorySchema(sqlite3* db, int from)
{
    if (from < 1)
        return false;
    if (from == 1 && !ExecSql(db, MIGRATE_1_TO_2))
        return false;
    return SetVersion(db, CHistoryDatabase::SCHEMA_VERSION);
}
