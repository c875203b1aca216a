// The log as the document a saved log file holds.

#include "BaseTestSupport.h"

#include <base/LogDocument.h>

#include <helper/Encoding.h>

#include <QFileInfo>

using namespace base_test;

namespace {

using LogDocumentTest = DataFolderTest;

// Entries pass straight into the page as markup: no escaping, and no argument substitution on the
// way.
TEST_F(LogDocumentTest, EntriesFollowTheHeadStampedWithTheirTime)
{
    CLogDocument log;
    // Append hands back the finished line, with the time padded to two digits (9:05:03 becomes
    // 09:05:03), a space, the entry and the break.
    EXPECT_EQ(log.Append(QStringLiteral("<font color=green>扫描结束</font>"), QTime(9, 5, 3)),
              QStringLiteral("09:05:03 <font color=green>扫描结束</font><br />"));
    // Placeholders in an entry are text like any other.
    log.Append(QStringLiteral("100%1 %2"), QTime(23, 59, 59));
    // Html() adds the closing tags itself, so they follow the last line once, however many entries
    // came before.
    EXPECT_EQ(log.Html(), CLogDocument::HEAD +
                              QStringLiteral("09:05:03 <font color=green>扫描结束</font><br />23:59:59 100%1 %2<br />"
                                             "</body></html>"));
    // An emptied log is still a complete page, the head directly followed by the closing tags.
    log.Clear();
    EXPECT_EQ(log.Html(), CLogDocument::HEAD + QStringLiteral("</body></html>"));
}

TEST_F(LogDocumentTest, SavedFileIsNamedByTheStartTimeAndWrittenInGbk)
{
    CLogDocument log;
    log.Append(QStringLiteral("删除成功！"), QTime(14, 0, 0));
    // The file name comes from the start of the log and not from the time of saving, so the
    // expected path can be worked out from StartTime() alone.
    const QDateTime start = log.StartTime();
    // The folder name holds a literal %1 and non-ASCII characters, so a path put together with
    // arg() would come out wrong. Nothing here creates the folder; Save has to.
    const QString folder = Data() + QStringLiteral("/日志/%1");

    ASSERT_TRUE(log.Save(folder));
    // The colons in the pattern are the full-width ones, which toString copies as they are. A log
    // started at 14:00:00 on 6 May 2024 is saved as "2024-05-06 14：00：00.html".
    const QString path = folder + start.toString(QStringLiteral("/yyyy-MM-dd HH：mm：ss")) + QStringLiteral(".html");
    EXPECT_EQ(log.SavePath(folder), path);
    const QByteArray bytes = ReadFile(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    // Decoding the bytes must give back the page in memory. The next check looks for the encoded
    // words in the raw bytes, so the encoding is tested from both sides.
    EXPECT_EQ(ANSI2W(bytes, CP_GBK), log.Html());
    EXPECT_TRUE(bytes.contains(W2ANSI(QStringLiteral("删除成功！"), CP_GBK)));
}

}  // namespace

namespace {

// Line n of the lines the retention tests log, and the markup of lines [from, to).
QString Entry(int n)
{
    // The number stands between 第 and 行, so no entry is part of another: "第0行" does not occur in
    // "第10行". The checks that a line is absent rely on this.
    return QStringLiteral("<font color=red>删除 </font>第%1行").arg(n);
}
// Every line carries 08:00:00, so the entries compared with it must be appended with that time
// too. Equal bounds give an empty string, which the case that keeps no lines uses.
QString Lines(int from, int to)
{
    QString lines;
    for (int n = from; n < to; ++n)
        lines += CLogDocument::FormatLine(Entry(n), QTime(8, 0, 0));
    return lines;
}

// A folder that does not exist gives an empty list, the same as an empty folder.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Two logs spill into the same folder one after the other. The first is also saved there and its
// spill file must vanish; the second is saved only elsewhere and its spill file must stay.
TEST_F(LogDocumentTest, ABoundedLogKeepsItsTailAndSavesTheWholeSessionWhileItSpills)
{
    const QString spill = Data() + QStringLiteral("/Log");
    const QString other = Data() + QStringLiteral("/其他");
    constexpr int LINES = 500;
    QString path;
    {
        CLogDocument log;
        log.SetRetention(40);
        log.SetSpillFolder(spill);
        for (int n = 0; n < LINES; ++n)
            log.Append(Entry(n), QTime(8, 0, 0));
        // Memory holds the newest lines only, and never much more than asked.
        const QString kept = log.Html();
        EXPECT_TRUE(kept.endsWith(Lines(LINES - 40, LINES) + QStringLiteral("</body></html>")));
        // Old lines may leave in batches, so up to a quarter more than asked is allowed: fewer
        // than 50 breaks for a retention of 40.
        EXPECT_LT(kept.count(QStringLiteral("<br />")), 40 + 10);
        EXPECT_FALSE(kept.contains(Entry(0)));
        ASSERT_FALSE(log.SpillPath().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(log.SpillPath()));

        const QString whole = CLogDocument::HEAD + Lines(0, LINES) + QStringLiteral("</body></html>");
        // The spill folder comes second on purpose: a save beside the spill file must give the
        // whole log, and the append and save after the loop must still work once that has
        // happened.
        for (const QString& folder : {other, spill}) {
            SCOPED_TRACE(folder.toStdString());
            ASSERT_TRUE(log.Save(folder));
            // Compared as bytes, so the spilled part and the part from memory must join without a
            // gap, a repeated line or a second head.
            EXPECT_EQ(ReadFile(log.SavePath(folder)), W2ANSI(whole, CP_GBK));
        }
        // Saving again after more lines gives the longer log.
        log.Append(Entry(LINES), QTime(8, 0, 0));
        ASSERT_TRUE(log.Save(other));
        EXPECT_EQ(ANSI2W(ReadFile(log.SavePath(other)), CP_GBK),
                  CLogDocument::HEAD + Lines(0, LINES + 1) + QStringLiteral("</body></html>"));
        // Taken while the log still lives, since the path is needed after the scope has destroyed
        // it.
        path = log.SavePath(spill);
    }
    // The spill file goes with the log; the saved file stays.
    EXPECT_EQ(FilesIn(spill), QStringList{QFileInfo(path).fileName()});
    // The next part expects exactly one file in this folder, so the saved one has to go first.
    QFile::remove(path);

    // Never saved where it spilled, the spill file is what is left.
    QString spilled;
    {
        CLogDocument log;
        log.SetRetention(4);
        log.SetSpillFolder(spill);
        for (int n = 0; n < 20; ++n)
            log.Append(Entry(n), QTime(8, 0, 0));
        ASSERT_TRUE(log.Save(other));
        // Read before the scope ends, because afterwards there is no log left to ask.
        spilled = log.SpillPath();
    }
    ASSERT_EQ(FilesIn(spill), QStringList{QFileInfo(spilled).fileName()});
    // Only the first ten of the twenty lines are required. How many of the newest ones also
    // reached the file is left open.
    EXPECT_TRUE(ANSI2W(ReadFile(spilled), CP_GBK).startsWith(CLogDocument::HEAD + Lines(0, 10)));
}

// With nowhere to spill, a line pushed out of memory is gone, and the saved file holds just what
// Html() shows.
TEST_F(LogDocumentTest, WithoutASpillFolderABoundedLogForgetsItsOldLines)
{
    const QString folder = Data() + QStringLiteral("/Log");
    const struct {
        int retention;
        int kept;  // lines in memory after 100
    } cases[] = {
        {CLogDocument::KEEP_ALL, 100},
        {0, 0},
        {8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retention);
        CLogDocument log;
        log.SetRetention(c.retention);
        // The caller gets its formatted line back even at retention 0, where the log itself keeps
        // nothing.
        for (int n = 0; n < 100; ++n)
            EXPECT_EQ(log.Append(Entry(n), QTime(8, 0, 0)), Lines(n, n + 1));
        // The same quarter of slack as above: at most 125 breaks for 100 lines, 10 for 8 and none
        // for 0.
        EXPECT_LE(log.Html().count(QStringLiteral("<br />")), c.kept + c.kept / 4);
        // For retention 0 the expected tail is empty and this asks only for the closing tags; the
        // count above is what shows that no line was kept.
        EXPECT_TRUE(log.Html().endsWith(Lines(100 - c.kept, 100) + QStringLiteral("</body></html>")));
        EXPECT_TRUE(log.SpillPath().isEmpty());
        ASSERT_TRUE(log.Save(folder));
        EXPECT_EQ(ANSI2W(ReadFile(log.SavePath(folder)), CP_GBK), log.Html());
        // File names go down to the second only, so two cases can share one. Removing the file
        // keeps each case to its own save and lets the last check find any stray file.
        QFile::remove(log.SavePath(folder));
    }
    EXPECT_TRUE(FilesIn(folder).isEmpty());
}

TEST_F(LogDocumentTest, ClearingDiscardsTheSpilledLinesAndAnUnwritableSpillLosesNone)
{
    const QString spill = Data() + QStringLiteral("/Log");
    CLogDocument log;
    log.SetRetention(4);
    log.SetSpillFolder(spill);
    for (int n = 0; n < 20; ++n)
        log.Append(Entry(n), QTime(8, 0, 0));
    // Kept from before Clear(), to see afterwards that this very file is gone.
    const QString spilled = log.SpillPath();
    ASSERT_TRUE(QFileInfo::exists(spilled));
    log.Clear();
    EXPECT_FALSE(QFileInfo::exists(spilled));
    EXPECT_EQ(log.Html(), CLogDocument::HEAD + QStringLiteral("</body></html>"));

    // A spill folder that cannot be made: the lines wait in memory.
    ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/文件"), "x"));
    // "文件" is a plain file, so no folder can be made below it, whatever rights the user running
    // the tests has.
    log.SetSpillFolder(Data() + QStringLiteral("/文件/Log"));
    for (int n = 0; n < 20; ++n)
        log.Append(Entry(n), QTime(8, 0, 0));
    // An empty path tells that nothing was spilled. The save below must then hold all 20 lines
    // although the retention is still 4.
    EXPECT_TRUE(log.SpillPath().isEmpty());
    ASSERT_TRUE(log.Save(spill));
    EXPECT_EQ(ANSI2W(ReadFile(log.SavePath(spill)), CP_GBK),
              CLogDocument::HEAD + Lines(0, 20) + QStringLiteral("</body></html>"));
}

// The link is looked up by its whole address, from the newest line back, and the result is the
// complete line with time and break.
TEST_F(LogDocumentTest, TheLineOfALinkIsTheNewestThatHoldsIt)
{
    CLogDocument log;
    log.Append(QStringLiteral("旧 <a href=\"dp:1,2\">重试</a>"), QTime(8, 0, 0));
    log.Append(QStringLiteral("无关"), QTime(8, 0, 1));
    log.Append(QStringLiteral("新 <a href=\"dp:1,2\">重试</a>"), QTime(8, 0, 2));
    // The markup holds the ampersand escaped as &amp;amp; while the lookup below uses the plain
    // character, so the two forms have to be matched to each other.
    log.Append(QStringLiteral("<a href=\"bd:甲&amp;乙,\">重试</a>"), QTime(8, 0, 3));
    EXPECT_EQ(log.LineWithLink(QStringLiteral("dp:1,2")), QStringLiteral("08:00:02 新 <a href=\"dp:1,2\">重试</a><br />"));
    EXPECT_TRUE(log.LineWithLink(QStringLiteral("bd:甲&乙,")).startsWith(QStringLiteral("08:00:03")));
    // "dp:1" is only the beginning of a stored address. A partial match does not count, and the
    // answer is an empty string.
    EXPECT_EQ(log.LineWithLink(QStringLiteral("dp:1")), QString());
}

}  // namespace
