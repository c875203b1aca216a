/*
 * Checks that saving a file either replaces it whole or leaves the old one as it was. The three
 * writers in WRITERS run against a small full disk, while the later tests drive CAtomicFile and
 * WriteFileAtomically in a temporary folder. The evidence is taken from outside: the target's
 * bytes, the folder's full listing and the file modes. CAtomicFile is used in the order Open,
 * Write, Commit, and destroying it before Commit drops the new content.
 */
#include <helper/AtomicFile.h>
#include <helper/ConfigBase.h>
#include <helper/FileHelper.h>

#include "../support/FullDisk.h"
#include "../support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Hidden and system entries are listed too, so a leftover cannot escape the comparisons. QDir
// sorts by name, which the expected lists rely on.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class Names : public CConfigBase {
public:
    Names() : CConfigBase("Names") { m_options = {&m_first, &m_second}; }
    COption<QString> m_first{"First", QString()};
    COption<QString> m_second{"Second", QString()};
};

// The three ways a file is saved: a settings file printed in slices, a
// dump in code page 936, bytes already in memory (pictures, downloads).
struct Writer {
    const char* name;
    std::function<bool(const QString& path, const QString& text)> write;
};

const Writer WRITERS[] = {
    {"settings",
     [](const QString& path, const QString& text) {
         Names names;
         names.m_first = text;
         names.m_second = text;
         return names.Save(path);
     }},
    {"dump", [](const QString& path, const QString& text) { return WriteString(text, path); }},
    {"bytes", [](const QString& path, const QString& text) { return WriteFileAtomically(path, text.toUtf8()); }},
};

TEST(AtomicFileDiskFull, EverySaveFailsAndKeepsTheOldFile)
{
    struct Space {
        const char* name;
        size_t room;
        qsizetype length;
    };
    // A short text fits the write buffers of a stream and fails only when
    // flushed; a long one runs out part way.
    const Space spaces[] = {
        {"no room, short text", 0, 100},
        {"some room, long text", 16 * 1024, 200 * 1024},
    };
    for (const Space& space : spaces) {
        for (const Writer& writer : WRITERS) {
            SCOPED_TRACE(std::string(space.name) + ", " + writer.name);
            // A new disk for each pair gives every writer the same room and an empty folder.
            FullDisk disk;
            if (!disk.Mounted())
                GTEST_SKIP() << "no right to mount a tmpfs here";
            const QString path = disk.Path(QStringLiteral("options.xml"));
            const QByteArray old = "<?xml version=\"1.0\"?><Names><First>old</First></Names>";
            // The old file has to be written before Fill, which uses up the space it needs.
            ASSERT_TRUE(WriteBytes(path, old));
            ASSERT_TRUE(disk.Fill(space.room));

            EXPECT_FALSE(writer.write(path, QString(space.length, QLatin1Char('x'))));
            EXPECT_EQ(ReadBytes(path), old);
            // "filler" comes from Fill. A third name would be a temporary that the failed save
            // left behind.
            EXPECT_EQ(FolderEntries(QFileInfo(path).path()), (QStringList{"filler", "options.xml"}));
        }
    }
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString PathOf(const QString& name) const { return m_folder.filePath(name); }
    QStringList Entries() const { return FolderEntries(m_folder.path()); }

    QTemporaryDir m_folder;
};

TEST_F(AtomicFileTest, TheTemporaryIsNamedAfterTheFileAndItsWriter)
{
    const QString path = PathOf(QStringLiteral("cache.xml"));
    CAtomicFile file(path);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(QByteArrayLiteral("new")));
    const QStringList during = Entries();
    ASSERT_EQ(during.size(), 1);
    // With pid 4242 the name has to start with "cache.xml.korvane-tmp-4242-"; what follows the
    // last dash is left open.
    EXPECT_TRUE(during[0].startsWith(QStringLiteral("cache.xml.korvane-tmp-%1-").arg(::getpid())))
        << during[0].toStdString();
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Entries(), QStringList{"cache.xml"});
    EXPECT_EQ(ReadBytes(path), "new");

    // Abandoned, it leaves nothing.
    {
        // Leaving the block destroys the object without a Commit, so "never" must not reach the
        // target.
        CAtomicFile cancelled(path);
        ASSERT_TRUE(cancelled.Open());
        ASSERT_TRUE(cancelled.Write(QByteArrayLiteral("never")));
    }
    EXPECT_EQ(Entries(), QStringList{"cache.xml"});
    EXPECT_EQ(ReadBytes(path), "new");
}

// A pid no process can have.
qint64 GonePid()
{
    std::ifstream in("/proc/sys/kernel/pid_max");
    // Stays in force when the proc file cannot be opened, because the extraction then leaves the
    // variable alone.
    qint64 max = 4194304;
    in >> max;
    return max + 1;
}

TEST_F(AtomicFileTest, StaleTemporariesOfTheFileGoLiveOnesStay)
{
    struct Row {
        const char* name;
        QString file;
        qint64 idleSeconds;
        bool removed;
    };
    const QString gone = QString::number(GonePid());
    const QString own = QString::number(::getpid());
    // Five idle minutes suffice when the pid is gone or absent, but not when it is alive; three
    // hours suffice even then. A file just written stays although its pid is unknown here. Names
    // belonging to another target or without the marker stay at any age.
    const Row rows[] = {
        {"killed writer", "cache.xml.korvane-tmp-" + gone + "-aB3dE9", 5 * 60, true},
        {"killed writer of a name with brackets", "[a].xml.korvane-tmp-" + gone + "-aB3dE4", 5 * 60, true},
        {"writer gone, written just now (another pid namespace?)", "cache.xml.korvane-tmp-" + gone + "-aB3dE8", 0,
         false},
        {"live writer (this process), idle a while", "cache.xml.korvane-tmp-" + own + "-aB3dE7", 5 * 60, false},
        {"untouched for hours, whatever the pid", "cache.xml.korvane-tmp-" + own + "-aB3dE6", 3 * 3600, true},
        {"no pid in the name", "cache.xml.korvane-tmp-XYZ", 5 * 60, true},
        {"another file's temporary", "options.xml.korvane-tmp-" + gone + "-aB3dE5", 3 * 3600, false},
        {"not a temporary of ours", "cache.xml.damaged", 3 * 3600, false},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(WriteBytes(PathOf(row.file), "left"));
        // The time is set after the content, since writing would move it back to now. ReadWrite
        // opens without truncating.
        QFile stale(PathOf(row.file));
        ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addSecs(-row.idleSeconds),
                                      QFileDevice::FileModificationTime));
    }

    ASSERT_TRUE(WriteFileAtomically(PathOf(QStringLiteral("cache.xml")), "saved"));
    // Read as a wildcard pattern, "[a].xml" would match "a.xml" and not itself, so this save shows
    // that the name is matched literally.
    ASSERT_TRUE(WriteFileAtomically(PathOf(QStringLiteral("[a].xml")), "saved"));

    const QStringList entries = Entries();
    EXPECT_TRUE(entries.contains(QStringLiteral("cache.xml")));
    for (const Row& row : rows)
        EXPECT_EQ(!entries.contains(row.file), row.removed) << row.name;
}

TEST_F(AtomicFileTest, ALinkStaysALinkAndModesCarryOver)
{
    const QString real = PathOf(QStringLiteral("real.xml"));
    const QString link = PathOf(QStringLiteral("options.xml"));
    ASSERT_TRUE(WriteBytes(real, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    // Saving through the link must replace real.xml; renaming onto the link's own path would turn
    // it into a plain file.
    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(real), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A script written for running.
    const QString script = PathOf(QStringLiteral("Restore.sh"));
    // The last argument asks for execute bits, and only those are compared below.
    ASSERT_TRUE(WriteFileAtomically(script, "#!/bin/sh\n", 0111));
    ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0111u);
}

}  // namespace
