#include <helper/FileHelper.h>

#include <helper/AtomicFile.h>
#include <helper/Encoding.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Text mode as the dumps were always written: every line feed ends in CR LF.
// A line feed that already has its CR keeps just the one.
QString WithCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    QChar previous;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') && previous != QLatin1Char('\r')) {
            out.append(QLatin1Char('\r'));
        }
        out.append(ch);
        previous = ch;
    }
    return out;
}

} // namespace

bool WriteString(const QString& text, const QString& path)
{
    const QByteArray bytes = W2ANSI(WithCrLf(text), CP_GBK);
    // Each write has its own uniquely named temporary: a reader sees the old
    // dump or the new one, and two threads dumping into the same file at once
    // each leave a whole file (the last rename wins).
    return WriteFileAtomically(path, bytes);
}

bool CreateDir(const QString& path)
{
    QString dir = path;
    // "a/b/" names the folder "a/b"; without this the trailing separator would
    // ask to create "a/b" twice and report the second attempt's failure.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) {
        dir.chop(1);
    }
    if (dir.isEmpty()) {
        return false;
    }
    if (QFileInfo(dir).isDir()) {
        return true;
    }
    const qsizetype slash = dir.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !CreateDir(dir.left(slash))) {
        return false;
    }
    // Another thread may have created it between the test and here.
    return QDir().mkdir(dir) || QFileInfo(dir).isDir();
}

CappedRead ReadCapped(int descriptor, qint64 limit, QByteArray& bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0) {
            return CappedRead::READ;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            bytes.clear();
            return CappedRead::FAILED;
        }
        if (bytes.size() + count > limit) {
            bytes.clear();
            return CappedRead::TOO_LARGE;
        }
        bytes.append(buffer, qsizetype(count));
    }
}

CappedRead ReadFileCapped(const QString& path, qint64 limit, QByteArray& bytes)
{
    bytes.clear();
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return CappedRead::FAILED;
    }
    const CappedRead result = ReadCapped(descriptor, limit, bytes);
    ::close(descriptor);
    return result;
}
