// The demo: its summary must agree with forumsim's ground truth and with the
// log it printed, and it leaves a data folder like any other.

#include "CliTestSupport.h"

#include <QRegularExpression>

using namespace cli_test;

namespace {

using DemoCliTest = CliTest;

// Picks one number out of the printed summary. In multiline mode ^ and $ match at every line, not
// only at the ends of the text. A pattern that is not found gives -1, which keeps a missing line
// apart from a count of 0.
int Number(const QString& text, const QString& pattern, int group = 1)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    return match.hasMatch() ? match.captured(group).toInt() : -1;
}

TEST_F(DemoCliTest, SummaryAgreesWithTheGroundTruthAndTheLog)
{
    // The demo wants a new or empty folder, and the fixture's data folder already holds
    // service.xml. So the demo gets its own, and Run is told not to add another --data-dir.
    const QString folder = Folder() + QStringLiteral("/demo");
    const CliResult demo = Run({QStringLiteral("demo"), QStringLiteral("--passes"), QStringLiteral("3"),
                                QStringLiteral("--threads"), QStringLiteral("20"), QStringLiteral("--data-dir"), folder},
                               {}, false);
    ASSERT_EQ(demo.exitCode, 0) << demo;
    const QString& out = demo.out;
    EXPECT_TRUE(out.contains(QStringLiteral("the engine's record agrees with forumsim's"))) << demo;

    // Group 1 is the engine's count, group 2 the simulator's: "deleted:  12 (forumsim recorded 12
    // deletions)" gives 12 and 12. Were the line missing, both would be -1 and equal, which is why
    // the count must also be above zero.
    const int deleted = Number(out, QStringLiteral("^deleted: +(\\d+) \\(forumsim recorded (\\d+) deletions\\)"));
    EXPECT_EQ(deleted, Number(out, QStringLiteral("^deleted: +(\\d+) \\(forumsim recorded (\\d+) deletions\\)"), 2));
    EXPECT_GT(deleted, 0) << demo;
    // Every deletion counted is one the log reported.
    EXPECT_EQ(out.count(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d 删除 "), QRegularExpression::MultilineOption)),
              deleted)
        << demo;
    const int banned = Number(out, QStringLiteral("^banned: +(\\d+) authors \\(forumsim recorded (\\d+) bans\\)"));
    EXPECT_GT(banned, 0) << demo;
    EXPECT_EQ(banned, Number(out, QStringLiteral("^banned: +(\\d+) authors \\(forumsim recorded (\\d+) bans\\)"), 2));

    // All the spam the service showed was removed, and nothing else was touched.
    const QString missedLine = QStringLiteral("^spam missed: +(\\d+) of (\\d+) .*never shown by the service: (\\d+)$");
    // Group 2 is the total of spam and must not be zero, or there was nothing to miss. Group 1 is
    // what was missed, group 3 what the service never showed: 3 and 3 pass, while 4 and 3 would
    // mean that one visible item was left standing.
    EXPECT_GT(Number(out, missedLine, 2), 0) << demo;
    EXPECT_EQ(Number(out, missedLine, 1), Number(out, missedLine, 3)) << demo;
    EXPECT_EQ(Number(out, QStringLiteral("^ordinary items wrongly touched: (\\d+)$")), 0) << demo;
    EXPECT_EQ(Number(out, QStringLiteral("^flagged: +(\\d+) \\(spam (\\d+), ordinary 0\\)$")),
              Number(out, QStringLiteral("^flagged: +(\\d+) \\(spam (\\d+), ordinary 0\\)$"), 2))
        << demo;

    // What the demo set up is an ordinary data folder.
    const CliResult accounts = Run({QStringLiteral("account"), QStringLiteral("list"), QStringLiteral("--data-dir"), folder}, {}, false);
    // The name comes from the fixture's simulator, not from the demo's, so both must seed the same
    // chief.
    EXPECT_TRUE(accounts.out.contains(QStringLiteral("* ") + QString::fromStdString(m_sim->Account(forumsim::Role::Chief).userName)))
        << accounts;
    const CliResult plan = Run({QStringLiteral("plan"), QStringLiteral("show"), QStringLiteral("--data-dir"), folder}, {}, false);
    EXPECT_TRUE(plan.out.contains(QStringLiteral("plan \"演示\""))) << plan;
}

TEST_F(DemoCliTest, DemoNeverWritesIntoAFolderThatHoldsData)
{
    ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/options.xml"), "<Global/>"));
    // Run adds the fixture's data folder here. The file is compared by content afterwards, which
    // catches a changed file as well as a deleted one, since ReadFile gives nothing for the
    // latter.
    const CliResult demo = Run({QStringLiteral("demo")});
    EXPECT_EQ(demo.exitCode, 1) << demo;
    EXPECT_TRUE(demo.err.contains(QStringLiteral("new or empty data folder"))) << demo;
    EXPECT_EQ(ReadFile(Data() + QStringLiteral("/options.xml")), QByteArray("<Global/>"));
}

}  // namespace
