/*
 * Wraps SQLite's C calls so that a statement is prepared once, then bound, run and reset for each
 * use, and finalized with its object. If preparing fails the handle stays null: Prepared tells so,
 * Step answers SQLITE_MISUSE and Reset does nothing. Binding returns the statement for chaining
 * and does not report errors. The column readers need the row of the latest Step, so they must
 * come before Reset.
 */
#include "SqliteStatement.h"

CSqliteStatement::CSqliteStatement(sqlite3* db, const char* sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

CSqliteStatement::~CSqliteStatement()
{
    sqlite3_finalize(m_statement);
}

CSqliteStatement& CSqliteStatement::Bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

CSqliteStatement& CSqliteStatement::Bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 copy dies with this call, so SQLite must take its own. The length is in bytes, not
    // characters.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

CSqliteStatement& CSqliteStatement::Bind(int index, const QByteArray& blob)
{
    sqlite3_bind_blob(m_statement, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

CSqliteStatement& CSqliteStatement::BindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
    return *this;
}

CSqliteStatement& CSqliteStatement::Bind(int index, std::optional<int64_t> value)
{
    return value ? Bind(index, *value) : BindNull(index);
}

int CSqliteStatement::Step()
{
    return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE;
}

bool CSqliteStatement::Run()
{
    const int stepped = Step();
    // The result is taken first; the reset then frees the statement for the next record.
    Reset();
    return stepped == SQLITE_DONE || stepped == SQLITE_ROW;
}

void CSqliteStatement::Reset()
{
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    // A reset alone keeps the old values. Cleared, a parameter not bound again is NULL rather than
    // the previous record's value.
    sqlite3_clear_bindings(m_statement);
}

int64_t CSqliteStatement::Int(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString CSqliteStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // The text is fetched before its length, since the fetch may convert the value and change its
    // byte count.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArray CSqliteStatement::Blob(int column) const
{
    const void* data = sqlite3_column_blob(m_statement, column);
    // SQLite gives a null pointer for an empty blob as well as for NULL; IsNull tells them apart.
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

bool CSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool CSqliteStatement::IsBlob(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_BLOB;
}

bool ExecSql(sqlite3* db, const char* sql)
{
    // Runs the statements of the text in turn and stops at the first failure. Those before it stay
    // done unless the caller's transaction is rolled back.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
