#include <helper/AtomicFile.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary that a live writer is filling is written to every few
// milliseconds. One untouched for this long whose writer has gone was left by
// a kill or a crash. A writer in another pid namespace (a container sharing
// the folder) would look gone too, so the pid alone is not enough.
constexpr qint64 IDLE_SECONDS_OF_A_GONE_WRITER = 60;
// No save takes this long; whatever the pid now names (pids are reused), a
// temporary untouched for this long has no writer.
constexpr qint64 IDLE_SECONDS_OF_ANY_WRITER = 60 * 60;

bool ProcessIsGone(qint64 pid)
{
    return pid <= 0 || pid > qint64(INT32_MAX) || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

// Created as open creates a file (0666 less the umask), not 0600 as
// mkstemp would: a new settings file keeps the permissions it always had.
int CreateTemporary(QByteArray& name, const QByteArray& prefix)
{
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i)
            name += LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))];
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// A settings file linked elsewhere stays a link: the file it names is
// replaced. A dangling link names the file to create.
QString ResolvedTarget(const QString& path)
{
    QString target = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

}  // namespace

CAtomicFile::CAtomicFile(const QString& path, bool removeStale) : m_path(path), m_removeStale(removeStale) {}

CAtomicFile::~CAtomicFile()
{
    Cancel();
}

QString CAtomicFile::TemporaryPrefix(const QString& path)
{
    return path + QStringLiteral(".korvane-tmp-");
}

bool CAtomicFile::Open(unsigned addedMode)
{
    Cancel();
    m_error = 0;
    if (m_path.isEmpty())
        return Fail(ENOENT);
    m_target = ResolvedTarget(m_path);
    const QByteArray target = QFile::encodeName(m_target);
    if (QFileInfo(m_target).isDir())
        return Fail(EISDIR);
    // A file made read-only is kept so, though the folder would allow
    // replacing it.
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        return Fail(errno);
    if (m_removeStale)
        RemoveStaleTemporaries();

    const QByteArray prefix =
        QFile::encodeName(TemporaryPrefix(m_target)) + QByteArray::number(qint64(::getpid())) + '-';
    m_descriptor = CreateTemporary(m_temporary, prefix);
    if (m_descriptor < 0) {
        const int error = errno;
        m_temporary.clear();
        return Fail(error);
    }
    struct stat mode {};
    if (::stat(target.constData(), &mode) != 0 && ::fstat(m_descriptor, &mode) != 0)
        return Fail(errno);
    if (::fchmod(m_descriptor, (mode.st_mode & 07777) | mode_t(addedMode)) != 0)
        return Fail(errno);
    return true;
}

bool CAtomicFile::Write(const char* data, size_t size)
{
    if (m_descriptor < 0 || m_error != 0)
        return Fail(m_error != 0 ? m_error : EBADF);
    while (size > 0) {
        const ssize_t written = ::write(m_descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_descriptor < 0 || m_error != 0)
        return Fail(m_error != 0 ? m_error : EBADF);
    // Some file systems report a full disk only when the data is flushed, and
    // close may report a write that failed late: both are failures of the save.
    if (::fsync(m_descriptor) != 0)
        return Fail(errno);
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0)
        return Fail(errno);
    if (::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        return Fail(errno);
    m_temporary.clear();
    return true;
}

void CAtomicFile::Cancel()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool CAtomicFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    Cancel();
    return false;
}

void CAtomicFile::RemoveStaleTemporaries() const
{
    const QFileInfo target(m_target);
    const QString prefix = TemporaryPrefix(target.fileName());
    QDir folder = target.absoluteDir();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Names are compared as they are: a wildcard filter would read the
    // brackets of a name such as "[NULL]" as a character class.
    QDirIterator entries(folder.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString name = QFileInfo(entries.next()).fileName();
        if (!name.startsWith(prefix))
            continue;
        const qint64 idle = QFileInfo(folder, name).lastModified().secsTo(now);
        bool numbered = false;
        const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&numbered);
        const bool gone = !numbered || ProcessIsGone(pid);
        if (idle >= IDLE_SECONDS_OF_ANY_WRITER || (gone && idle >= IDLE_SECONDS_OF_A_GONE_WRITER))
            folder.remove(name);
    }
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, unsigned addedMode, bool removeStale)
{
    CAtomicFile file(path, removeStale);
    return file.Open(addedMode) && file.Write(bytes) && file.Commit();
}
