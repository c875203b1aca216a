#pragma once
// A prepared statement whose values are always bound, never spliced into
// the text: what the service or the user sends cannot change what the SQL does.

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

class CSqliteStatement {
public:
    CSqliteStatement(sqlite3* db, const char* sql);
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    bool Prepared() const { return m_statement != nullptr; }

    // Parameters count from 1, as in SQLite.
    CSqliteStatement& Bind(int index, int64_t value);
    CSqliteStatement& Bind(int index, const QString& text);
    CSqliteStatement& Bind(int index, const QByteArray& blob);
    CSqliteStatement& BindNull(int index);
    CSqliteStatement& Bind(int index, std::optional<int64_t> value);

    // SQLITE_ROW while rows come, SQLITE_DONE at the end, else the error.
    int Step();
    // Runs a statement that yields no row; true on success.
    bool Run();
    void Reset();

    int64_t Int(int column) const;
    QString Text(int column) const;
    QByteArray Blob(int column) const;
    bool IsNull(int column) const;
    bool IsBlob(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Runs SQL without parameters (schema, pragmas, transactions).
bool ExecSql(sqlite3* db, const char* sql);
