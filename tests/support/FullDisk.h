#pragma once
// A small tmpfs of its own, filled to the last byte, for as long as the
// object lives: what a save meets on a full disk, without filling the
// machine's. Mounting needs the right to mount (root in a sandbox or
// container); where it is missing, Mounted() is false and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk {
public:
    // Mounted on a folder of its own, or on mountPoint (made when missing).
    explicit FullDisk(const QString& mountPoint = QString())
        : m_path(mountPoint.isEmpty() ? m_ownFolder.path() : mountPoint)
    {
        if (m_path.isEmpty() || !QDir().mkpath(m_path))
            return;
        const QByteArray point = QFile::encodeName(m_path);
        m_mounted = ::mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Path(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // Fills what is left with a file of its own, down to the last byte,
    // leaving room bytes free (a save then runs out part way).
    bool Fill(size_t room = 0)
    {
        const QByteArray filler = QFile::encodeName(Path(QStringLiteral("filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char zeros[4096] = {};
        for (size_t chunk = sizeof zeros; chunk > 0; chunk /= 2)
            while (::write(fd, zeros, chunk) == ssize_t(chunk)) {
            }
        const bool full = errno == ENOSPC;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // tmpfs counts whole pages: room is given back by cutting the filler.
        const bool cut = room == 0 || ::ftruncate(fd, size > off_t(room) ? size - off_t(room) : 0) == 0;
        ::close(fd);
        return full && cut;
    }

private:
    QTemporaryDir m_ownFolder;
    const QString m_path;
    bool m_mounted = false;
};
