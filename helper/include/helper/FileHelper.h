#pragma once
// One-call text file writer, capped reads and folder creation.

#include <QByteArray>
#include <QString>

// Creates or truncates path and writes text with CR LF line ends in code page
// 936. The file is written whole or not at all (temporary file, then rename),
// so a reader never sees half a dump. True when it was written.
bool WriteString(const QString& text, const QString& path);
// True when the folder exists afterwards; creates parents first.
bool CreateDir(const QString& path);

enum class CappedRead {
    READ,
    FAILED,
    // There was more than the limit; bytes holds nothing.
    TOO_LARGE,
};
// Reads a file, pipe or device to its end, but never more than limit bytes:
// a name such as /dev/zero, or a pipe that never ends, fails at the limit
// instead of filling the memory.
CappedRead ReadFileCapped(const QString& path, qint64 limit, QByteArray& bytes);
CappedRead ReadCapped(int descriptor, qint64 limit, QByteArray& bytes);
