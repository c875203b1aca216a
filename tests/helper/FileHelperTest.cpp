#include <helper/FileHelper.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened and an empty file both give an empty array, so a test that
    // cares must check existence separately.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& dir)
{
    // Hidden and system entries are listed too, or a leftover temporary file with a leading dot
    // would go unnoticed.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class FileHelper : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running with paths in a folder that was never
    // made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

TEST_F(FileHelper, WritesGbkTextWithCrLfLineEnds)
{
    const QString path = PathOf(QStringLiteral("forum.txt"));
    ASSERT_TRUE(WriteString(QStringLiteral("第一行\n第二行\r\n\nend\n"), path));
    // 第一行 CR LF 第二行 CR LF (already there, not doubled) CR LF end CR LF
    EXPECT_EQ(ReadAll(path), QByteArray::fromHex("b5dad2bbd0d00d0ab5dab6fed0d00d0a0d0a656e640d0a"));

    // Each call replaces the whole file.
    ASSERT_TRUE(WriteString(QStringLiteral("短"), path));
    // Two bytes replace the 23 of the first write, so an old tail left in place would show up
    // here.
    EXPECT_EQ(ReadAll(path), QByteArray::fromHex("b6cc"));
    ASSERT_TRUE(WriteString(QString(), path));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ReadAll(path), QByteArray());

    EXPECT_EQ(Entries(Dir()), QStringList{QStringLiteral("forum.txt")}) << "no temporary file is left behind";
}

TEST_F(FileHelper, UnwritablePathIsReportedAndLeavesNothing)
{
    // The parent folder does not exist, and WriteString must fail rather than create it.
    EXPECT_FALSE(WriteString(QStringLiteral("x"), PathOf(QStringLiteral("missing/forum.txt"))));
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("folder")));
    EXPECT_FALSE(WriteString(QStringLiteral("x"), PathOf(QStringLiteral("folder"))));
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(Entries(Dir()), QStringList{QStringLiteral("folder")});
}

TEST_F(FileHelper, ConcurrentDumpsOfOneFileAreAlwaysWhole)
{
    const QString path = PathOf(QStringLiteral("operation.txt"));
    // Each writer's text is long enough to need several write calls' worth of
    // bytes, so an in-place write would be seen half done.
    std::vector<QString> texts;
    std::vector<QByteArray> expected;
    for (int w = 0; w < 4; ++w) {
        const QString line = QStringLiteral("写入者%1\n").arg(w);
        texts.push_back(line.repeated(20000));
        // The decimal text "30" to "33" is read by fromHex as the bytes 0x30 to 0x33, the digits 0
        // to 3. One line is 9 bytes, so each text is 180,000 bytes.
        expected.push_back(QByteArray::fromHex(QByteArray("d0b4c8ebd5df") + QByteArray::number(30 + w) + "0d0a")
                               .repeated(20000));
    }
    // The file must exist before the reader starts, because a missing one reads as empty and would
    // count as torn.
    ASSERT_TRUE(WriteString(texts[0], path));

    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (writing.load()) {
            const QByteArray seen = ReadAll(path);
            if (std::find(expected.begin(), expected.end(), seen) == expected.end()) {
                ++torn;
            }
        }
    });
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 10; ++i) {
                if (!WriteString(texts[size_t(w)], path)) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Cleared only after all writers have joined, so the reader keeps looking until the last write
    // is done.
    writing = false;
    reader.join();

    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_NE(std::find(expected.begin(), expected.end(), ReadAll(path)), expected.end());
    EXPECT_EQ(Entries(Dir()), QStringList{QStringLiteral("operation.txt")});
}

TEST_F(FileHelper, CreateDirMakesParentsFirst)
{
    ASSERT_TRUE(WriteString(QStringLiteral("x"), PathOf(QStringLiteral("file"))));
    struct Case {
        const char* relative;
        bool created;
    };
    // Order matters: the second entry relies on the folder made by the first.
    const Case cases[] = {
        {"User/名字/Log", true},
        {"User/名字/Log", true},     // already there
        {"User/名字", true},
        {"Option/", true},           // a trailing separator names the same folder
        {"a/b/c/d/e/", true},
        {"file", false},             // a file is in the way
        {"file/sub", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const QString path = PathOf(QString::fromUtf8(c.relative));
        EXPECT_EQ(CreateDir(path), c.created);
        EXPECT_EQ(QFileInfo(path).isDir(), c.created);
    }
    EXPECT_TRUE(CreateDir(QStringLiteral("/")));
    EXPECT_FALSE(CreateDir(QString()));
}

} // namespace

namespace {

TEST_F(FileHelper, CappedReadsStopAtTheLimit)
{
    const QString path = PathOf(QStringLiteral("cookie.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(100, 'c')), 100);
    file.close();
    struct Row {
        const char* name;
        QString path;
        qint64 limit;
        CappedRead result;
        qsizetype size;
    };
    const Row rows[] = {
        {"exactly the limit", path, 100, CappedRead::READ, 100},
        {"one byte more", path, 99, CappedRead::TOO_LARGE, 0},
        {"endless device", QStringLiteral("/dev/zero"), 1 << 20, CappedRead::TOO_LARGE, 0},
        {"missing", PathOf(QStringLiteral("missing")), 100, CappedRead::FAILED, 0},
        {"folder", Dir(), 100, CappedRead::FAILED, 0},
    };
    for (const Row& row : rows) {
        QByteArray bytes = "stale";
        EXPECT_EQ(ReadFileCapped(row.path, row.limit, bytes), row.result) << row.name;
        EXPECT_EQ(bytes.size(), row.size) << row.name;
    }
}

}  // namespace
