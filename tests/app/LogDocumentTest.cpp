// The log as the document a saved log file holds.

#include "BaseTestSupport.h"

#include <base/LogDocument.h>

#include <helper/Encoding.h>

#include <QFileInfo>

using namespace base_test;

namespace {

using LogDocumentTest = DataFolderTest;

// Checks the log first as HTML in memory and then as a saved file. Append stamps each entry and
// returns the stamped line, Html wraps the entries in head and closing tags, and Save writes that
// same document under a name made from the log's start time.
TEST_F(LogDocumentTest, EntriesFollowTheHeadStampedWithTheirTime)
{
    CLogDocument log;
    EXPECT_EQ(log.Append(QStringLiteral("<font color=green>扫描结束</font>"), QTime(9, 5, 3)),
              QStringLiteral("09:05:03 <font color=green>扫描结束</font><br />"));
    // Placeholders in an entry are text like any other.
    log.Append(QStringLiteral("100%1 %2"), QTime(23, 59, 59));
    EXPECT_EQ(log.Html(), CLogDocument::HEAD +
                              QStringLiteral("09:05:03 <font color=green>扫描结束</font><br />23:59:59 100%1 %2<br />"
                                             "</body></html>"));
    log.Clear();
    // Clearing drops the entries but still leaves a complete, empty document.
    EXPECT_EQ(log.Html(), CLogDocument::HEAD + QStringLiteral("</body></html>"));
}

TEST_F(LogDocumentTest, SavedFileIsNamedByTheStartTimeAndWrittenInGbk)
{
    CLogDocument log;
    log.Append(QStringLiteral("删除成功！"), QTime(14, 0, 0));
    const QDateTime start = log.StartTime();
    // The %1 is part of the folder name and must reach the path unchanged. The folder does not
    // exist yet, so Save has to create it.
    const QString folder = Data() + QStringLiteral("/日志/%1");

    ASSERT_TRUE(log.Save(folder));
    // The time uses full-width colons, so a start at 14:05:09 ends in 14：05：09.html.
    const QString path = folder + start.toString(QStringLiteral("/yyyy-MM-dd HH：mm：ss")) + QStringLiteral(".html");
    EXPECT_EQ(log.SavePath(folder), path);
    const QByteArray bytes = ReadFile(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    // Decoding the bytes as GBK must give back the exact document, so no character was lost on the
    // way.
    EXPECT_EQ(ANSI2W(bytes, CP_GBK), log.Html());
    EXPECT_TRUE(bytes.contains(W2ANSI(QStringLiteral("删除成功！"), CP_GBK)));
}

}  // namespace
