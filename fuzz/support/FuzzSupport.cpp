/*
 * Gives the harnesses a quiet process, a scratch folder of its own, texts made from raw input and
 * a way to stop on a broken property. Initialize comes first and makes the folder; SavedBytes then
 * writes and reads back one file there, overwritten on each call. Failed checks end in Fail, which
 * aborts.
 */
#include "FuzzSupport.h"

#include <helper/ConfigBase.h>
#include <helper/PlatformHooks.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace fuzz {

namespace {

QString MakeScratchFolder()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The pid keeps fuzzers running side by side out of each other's files.
    const QString folder = base + QStringLiteral("/korvane-fuzz-%1/").arg(::getpid());
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the scratch folder %s\n", qPrintable(folder));
        std::abort();
    }
    return folder;
}

}  // namespace

const QString& ScratchFolder()
{
    static const QString folder = MakeScratchFolder();
    return folder;
}

// The folder is made before the exit handler is registered: handlers and static destructors run in
// reverse order, so the folder's name still exists when the handler uses it.
void Initialize()
{
    SetNotifier([](const MessageRequest& request) { return request.defaultAnswer; });
    (void)ScratchFolder();
    // The folder goes with the process; libFuzzer ends it with exit().
    std::atexit([] { QDir(ScratchFolder()).removeRecursively(); });
}

QString Utf8Text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString Utf16Text(const uint8_t* data, size_t size)
{
    // Copied byte by byte: the input need not be aligned for char16_t.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    // An odd last byte is dropped: 5 input bytes give 2 code units, copied from 4 bytes.
    std::memcpy(text.data(), data, size / 2 * sizeof(char16_t));
    return text;
}

QByteArray SavedBytes(const CConfigBase& config)
{
    const QString path = ScratchFolder() + QStringLiteral("saved.xml");
    if (!config.Save(path))
        Fail("saving into the scratch folder", "saved", "failed");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail("reading the saved file", "read", "failed");
    return file.readAll();
}

void Fail(const char* what, const QByteArray& expected, const QByteArray& actual)
{
    // Prints at most 4000 bytes of each side, and stops at a zero byte, while the heading gives
    // the full size.
    std::fprintf(stderr, "\n*** %s does not hold\n--- expected (%lld bytes)\n%.*s\n--- actual (%lld bytes)\n%.*s\n",
                 what, static_cast<long long>(expected.size()), static_cast<int>(std::min<qsizetype>(expected.size(), 4000)),
                 expected.constData(), static_cast<long long>(actual.size()),
                 static_cast<int>(std::min<qsizetype>(actual.size(), 4000)), actual.constData());
    std::abort();
}

}  // namespace fuzz
