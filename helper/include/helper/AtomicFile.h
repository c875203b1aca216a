#pragma once
// Replacing a file whole or not at all.

#include <QByteArray>
#include <QString>

#include <cstddef>

// Writes a temporary file beside the target and renames it over the target
// on Commit, so a reader sees the old file or the new one and a failed write
// (a full disk, a removed folder, a kill) leaves the old file as it was.
// Every write is checked and the data reaches the disk before the rename: a
// save that reports success has its bytes on disk. The temporary is named
// "<file>.korvane-tmp-<pid>-XXXXXX"; opening removes stale temporaries of
// the same file (see Open), unless the owner of a folder of many files
// clears it of its own accord (removeStale false: the sweep reads the whole
// folder).
class CAtomicFile {
public:
    explicit CAtomicFile(const QString& path, bool removeStale = true);
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    // Cancels what was not committed.
    ~CAtomicFile();

    // Creates the temporary. The new file gets the old one's permissions (or
    // 0666 less the umask) plus addedMode. A target that exists but may not
    // be written is refused; a symbolic link stays, the file it names is
    // replaced.
    bool Open(unsigned addedMode = 0);
    // False once any write has failed; later writes are not tried.
    bool Write(const char* data, size_t size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), size_t(bytes.size())); }
    // Flushes the temporary to disk and renames it over the target; on any
    // failure before or here, the temporary goes and the target stays.
    bool Commit();
    void Cancel();

    // The errno of the first failure, 0 while there is none.
    int Error() const { return m_error; }

private:
    // The prefix of the temporaries of path (up to the writer's pid).
    static QString TemporaryPrefix(const QString& path);
    bool Fail(int error);
    void RemoveStaleTemporaries() const;

    const QString m_path;
    const bool m_removeStale;
    // m_path with its symbolic links followed.
    QString m_target;
    QByteArray m_temporary;
    int m_descriptor = -1;
    int m_error = 0;
};

// One CAtomicFile run for bytes already in memory.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, unsigned addedMode = 0,
                         bool removeStale = true);
