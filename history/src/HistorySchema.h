#pragma once
// The tables of the history, and the steps that bring a file of an older
// schema up to date. Each step runs inside the transaction of the opening.

#include <sqlite3.h>

// Marks a file as a Korvane history ("KVNH"), told apart from other databases.
constexpr int HISTORY_APPLICATION_ID = 0x4B564E48;

// The tables of the current schema, in an empty file. auto_vacuum must be
// set before it, outside a transaction.
bool CreateHistorySchema(sqlite3* db);
// From version `from` (1 … current − 1) to the current schema.
bool MigrateHistorySchema(sqlite3* db, int from);
// The first schema, as the first build wrote it: tests make files of it.
bool CreateHistorySchemaVersion1(sqlite3* db);
