#include <history/HistoryDatabase.h>

#include "HistoryItemRow.h"
#include "HistorySchema.h"
#include "SqliteStatement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <type_traits>

const QString HISTORY_FILE = QStringLiteral("history.sqlite");

namespace {

// Other people's posts: the file and its companions are the account user's alone.
constexpr mode_t PRIVATE_MODE = 0600;

// Makes an empty file that only its owner may read before SQLite opens it:
// SQLite gives the -wal and -shm files the mode of the database file.
bool CreatePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, PRIVATE_MODE);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

void MakePrivate(const QString& path)
{
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file))
            ::chmod(QFile::encodeName(file).constData(), PRIVATE_MODE);
    }
}

// Moves an unreadable file aside as the settings files are kept, to
// "<path>.damaged" or "<path>.damaged.N", with its write-ahead log and
// shared memory beside it. Empty when it cannot be moved.
QString MoveAside(const QString& path)
{
    QString kept = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path + QStringLiteral(".damaged.") + QString::number(n);
    if (!QFile::rename(path, kept))
        return QString();
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, kept + suffix);
    }
    return kept;
}

enum class Readiness { READY, DAMAGED, NEWER, FAILED };

// Whether a failed access says the file is no database or a broken one.
// Anything else (a file or companion that cannot be opened or written, a
// lock, a read error, memory) is about this process and this moment: the
// file may well be sound, and moving it aside would look like a lost history.
bool MeansDamaged(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db) & 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

Readiness FailureOf(sqlite3* db)
{
    return MeansDamaged(db) ? Readiness::DAMAGED : Readiness::FAILED;
}

int PragmaInt(sqlite3* db, const char* sql, bool* ok)
{
    CSqliteStatement statement(db, sql);
    const int stepped = statement.Step();
    *ok = stepped == SQLITE_ROW;
    return *ok ? int(statement.Int(0)) : 0;
}

// Sets the connection up and brings the schema up to date.
Readiness Prepare(sqlite3* db, int* migratedFrom)
{
    sqlite3_busy_timeout(db, 5000);
    bool ok = false;
    // Reading the schema is the first access to the file's pages: a file
    // that is no database fails here.
    const int tables = PragmaInt(db, "SELECT count(*) FROM sqlite_master", &ok);
    if (!ok)
        return FailureOf(db);
    const int version = PragmaInt(db, "PRAGMA user_version", &ok);
    const int applicationId = ok ? PragmaInt(db, "PRAGMA application_id", &ok) : 0;
    if (!ok)
        return FailureOf(db);
    if (tables == 0) {
        // A new file. Space freed by pruning goes back to the file system
        // without a full rewrite of the file.
        if (!ExecSql(db, "PRAGMA auto_vacuum = INCREMENTAL"))
            return Readiness::FAILED;
    } else if (applicationId != HISTORY_APPLICATION_ID || version < 1) {
        // Someone else's database, or one whose creation never completed.
        return Readiness::DAMAGED;
    } else if (version > CHistoryDatabase::SCHEMA_VERSION) {
        return Readiness::NEWER;
    }
    if (!ExecSql(db, "PRAGMA journal_mode = WAL") || !ExecSql(db, "PRAGMA foreign_keys = ON"))
        return Readiness::FAILED;
    // A crash of the program loses nothing committed; a crash of the
    // machine at most the last transactions, never the file.
    ExecSql(db, "PRAGMA synchronous = NORMAL");
    // The indexes of a large history stay in memory while a batch updates them.
    ExecSql(db, "PRAGMA cache_size = -16384");
    if (tables != 0 && version == CHistoryDatabase::SCHEMA_VERSION)
        return Readiness::READY;
    if (!ExecSql(db, "BEGIN IMMEDIATE"))
        return Readiness::FAILED;
    const bool done = tables == 0 ? CreateHistorySchema(db) : MigrateHistorySchema(db, version);
    if (!done) {
        const Readiness failure = FailureOf(db);
        ExecSql(db, "ROLLBACK");
        return failure;
    }
    if (!ExecSql(db, "COMMIT"))
        return Readiness::FAILED;
    *migratedFrom = tables == 0 ? 0 : version;
    return Readiness::READY;
}

sqlite3* OpenConnection(const QString& path)
{
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

QString ErrorOf(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

}  // namespace

std::unique_ptr<CHistoryDatabase> CHistoryDatabase::Open(const QString& path, const QString& forum,
                                                         OpenReport* report)
{
    OpenReport ignored;
    OpenReport& result = report ? *report : ignored;
    result = OpenReport();
    // A second try follows a file moved aside; a third would find the same fault.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!CreatePrivateFile(path)) {
            result.error = QStringLiteral("无法创建历史记录文件 ") + path;
            return nullptr;
        }
        MakePrivate(path);
        sqlite3* db = OpenConnection(path);
        if (!db) {
            result.error = QStringLiteral("无法打开历史记录文件 ") + path;
            return nullptr;
        }
        int migratedFrom = 0;
        const Readiness readiness = Prepare(db, &migratedFrom);
        if (readiness == Readiness::READY) {
            result.migratedFrom = migratedFrom;
            MakePrivate(path);
            return std::unique_ptr<CHistoryDatabase>(new CHistoryDatabase(db, path, forum));
        }
        const QString error = ErrorOf(db);
        sqlite3_close(db);
        if (readiness == Readiness::NEWER) {
            result.error = QStringLiteral("历史记录文件 ") + path + QStringLiteral(" 由更新版本的 Korvane 写入，无法使用");
            return nullptr;
        }
        if (readiness == Readiness::FAILED || attempt > 0) {
            result.error = QStringLiteral("无法打开历史记录文件 ") + path + QStringLiteral("（") + error + QStringLiteral("）");
            return nullptr;
        }
        result.damagedCopy = MoveAside(path);
        if (result.damagedCopy.isEmpty()) {
            result.error = QStringLiteral("历史记录文件 ") + path + QStringLiteral(" 已损坏且无法另存，文件保持原样");
            return nullptr;
        }
    }
    return nullptr;
}

CHistoryDatabase::CHistoryDatabase(sqlite3* db, QString path, QString forum)
    : m_db(db), m_path(std::move(path)), m_forum(std::move(forum))
{
}

CHistoryDatabase::~CHistoryDatabase()
{
    sqlite3_close(m_db);
}

QString CHistoryDatabase::LastError() const
{
    return ErrorOf(m_db);
}

int64_t CHistoryDatabase::SizeBytes() const
{
    const QFileInfo file(m_path);
    const QFileInfo wal(m_path + QStringLiteral("-wal"));
    return (file.exists() ? file.size() : 0) + (wal.exists() ? wal.size() : 0);
}
