// parse and test-rules on saved answers: what the readers and the rules see.

#include "CliTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace cli_test;

namespace {

using ParseCliTest = CliTest;

// Each non-empty line is parsed by itself. A line that is no JSON object still adds an empty
// object instead of being dropped, so the size of the list is the number of printed lines. The
// final newline adds nothing because empty parts are skipped.
QList<QJsonObject> JsonLines(const QString& out)
{
    QList<QJsonObject> objects;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

// The member names of a line in the order written (QJsonObject sorts them).
QStringList KeysInOrder(const QString& line)
{
    // A name has to follow a brace or comma directly, so the pattern relies on lines written
    // without spaces. Text inside a value cannot pass for a name: its quotes are escaped there,
    // and the backslash stands between the comma and the quote.
    static const QRegularExpression KEY(QStringLiteral("[{,]\"([A-Za-z]+)\":"));
    QStringList keys;
    for (const QRegularExpressionMatch& match : KEY.globalMatch(line))
        keys << match.captured(1);
    return keys;
}

// The seven members that open the line of every kind in the table below, in the order written. The
// order matters, because the names are compared as a list and not as a set.
const QStringList COMMON = {QStringLiteral("objectType"), QStringLiteral("tid"), QStringLiteral("authorName"),
                            QStringLiteral("authorNameShow"), QStringLiteral("authorId"),
                            QStringLiteral("authorPortraitUrl"), QStringLiteral("createTime")};

TEST_F(ParseCliTest, EveryReaderPrintsItsItemsKeyedByTheMemberNames)
{
    // One row for each kind that parse is given here. A new kind needs only a row, as long as its
    // line begins with COMMON.
    const struct {
        const char* kind;
        QString file;
        // Arguments that follow the file on the command line.
        QStringList extra;
        // With -1 the count is left open, but at least one item is still required.
        int items;
        QStringList memberNames;  // after COMMON, of the first item
        // Empty means that no tid is expected, which also lifts the check on the later items.
        QString tid;              // of the first item
    } cases[] = {
        {"web-threads", RealFixture(QStringLiteral("threadlist-1.html")), {}, 50,
         {QStringLiteral("replyNum"), QStringLiteral("title"), QStringLiteral("summary"), QStringLiteral("lastReplyer")},
         QString()},
        {"web-posts", RealFixture(QStringLiteral("postpage-1.html")), {}, 30,
         {QStringLiteral("pid"), QStringLiteral("floor"), QStringLiteral("levelId"), QStringLiteral("content")},
         QStringLiteral("3922635509")},
        {"web-lzl", RealFixture(QStringLiteral("totalcomment-1.json")),
         {QStringLiteral("--posts"), RealFixture(QStringLiteral("postpage-1.html"))}, -1,
         {QStringLiteral("commentId"), QStringLiteral("floor"), QStringLiteral("content")}, QStringLiteral("3922635509")},
        {"client-threads", Fixture(QStringLiteral("forumlink/client/thread-list.json")), {}, -1,
         {QStringLiteral("replyNum"), QStringLiteral("title"), QStringLiteral("summary"), QStringLiteral("lastReplyer")},
         QStringLiteral("501")},
        {"client-posts", Fixture(QStringLiteral("forumlink/client/post-page.json")),
         {QStringLiteral("--tid"), QStringLiteral("77")}, 5,
         {QStringLiteral("pid"), QStringLiteral("floor"), QStringLiteral("levelId"), QStringLiteral("content")},
         QStringLiteral("77")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const CliResult result =
            Run(QStringList{QStringLiteral("parse"), QString::fromLatin1(c.kind), c.file} + c.extra, {}, false);
        // An ASSERT leaves the whole test, so the kinds after a failing one are not run. The trace
        // names the row that failed.
        ASSERT_EQ(result.exitCode, 0) << result;
        const QList<QJsonObject> items = JsonLines(result.out);
        // Has to stay fatal: front() below must not be called on an empty list.
        ASSERT_FALSE(items.isEmpty());
        if (c.items >= 0) {
            EXPECT_EQ(items.size(), c.items);
        }
        // Compares the first line as printed, not the parsed object. For web-lzl that means the
        // seven common names and then commentId, floor and content, ten in all.
        EXPECT_EQ(KeysInOrder(result.out.section(QLatin1Char('\n'), 0, 0)), COMMON + c.memberNames);
        if (!c.tid.isEmpty()) {
            EXPECT_EQ(items.front().value(QStringLiteral("tid")).toString(), c.tid);
        }
        for (const QJsonObject& item : items) {
            EXPECT_FALSE(item.contains(QStringLiteral("rawSource")));
            // If the row names a tid, every item must carry one, not just the first. A tid written
            // as a number fails as well, since toString() gives an empty string for anything but a
            // JSON string.
            EXPECT_FALSE(item.value(QStringLiteral("tid")).toString().isEmpty() && !c.tid.isEmpty());
        }
    }
}

// The same client answer as in the table above, this time with --raw, to look at values instead of
// names.
TEST_F(ParseCliTest, ReadersKeepTheServicesTextAndTheRawSourceOnlyWhenAsked)
{
    const CliResult threads = Run({QStringLiteral("parse"), QStringLiteral("client-threads"),
                                   Fixture(QStringLiteral("forumlink/client/thread-list.json")), QStringLiteral("--raw")},
                                  {}, false);
    ASSERT_EQ(threads.exitCode, 0) << threads;
    const QJsonObject first = JsonLines(threads.out).front();
    // The ampersand and the tag come out as they are, neither escaped as HTML nor stripped.
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QStringLiteral("图和视频 & <b>"));
    // The time is a JSON number: for a string, toInteger() would return 0 and the comparison would
    // fail.
    EXPECT_EQ(first.value(QStringLiteral("createTime")).toInteger(), 1600000000);
    // The source is carried as a string inside the line, so its own quotes have been through one
    // level of escaping and back by the time they are compared.
    EXPECT_TRUE(first.value(QStringLiteral("rawSource")).toString().contains(QStringLiteral("\"tid\":\"501\"")));

    // Sub-posts take their floor from the post page they hang under.
    const CliResult lzls = Run({QStringLiteral("parse"), QStringLiteral("web-lzl"),
                                RealFixture(QStringLiteral("totalcomment-1.json")), QStringLiteral("--posts"),
                                RealFixture(QStringLiteral("postpage-1.html"))},
                               {}, false);
    const QList<QJsonObject> withFloors = JsonLines(lzls.out);
    ASSERT_FALSE(withFloors.isEmpty()) << lzls;
    // One sub-post with a floor is enough. A floor that is missing or not a string reads as empty
    // here and does not count.
    EXPECT_TRUE(std::any_of(withFloors.begin(), withFloors.end(), [](const QJsonObject& lzl) {
        return !lzl.value(QStringLiteral("floor")).toString().isEmpty();
    }));
}

// Two exit codes are kept apart: 1 when the file cannot be read or does not hold the kind asked
// for, 2 when the command line names a kind that does not exist.
TEST_F(ParseCliTest, AnswerOfAnotherKindOrAnUnknownKindIsRefused)
{
    const CliResult wrong = Run({QStringLiteral("parse"), QStringLiteral("web-posts"),
                                 Fixture(QStringLiteral("forumlink/client/post-page.json"))},
                                {}, false);
    EXPECT_EQ(wrong.exitCode, 1) << wrong;
    // A refused answer prints no partial items that a script could take for a result.
    EXPECT_TRUE(wrong.out.isEmpty());
    const CliResult unknown = Run({QStringLiteral("parse"), QStringLiteral("web-everything"),
                                   Fixture(QStringLiteral("forumlink/client/post-page.json"))},
                                  {}, false);
    EXPECT_EQ(unknown.exitCode, 2) << unknown;
    const CliResult missing = Run({QStringLiteral("parse"), QStringLiteral("web-posts"), Folder() + QStringLiteral("/none")},
                                  {}, false);
    EXPECT_EQ(missing.exitCode, 1) << missing;
}

// Sorted, because QDirIterator promises no order and two listings are compared as lists. Only
// paths are listed, so the comparison shows files that were added, removed or renamed, not changed
// contents.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

TEST_F(ParseCliTest, TestRulesNamesTheRuleAndTheMatchedTextAndChangesNothing)
{
    WritePlan(QStringLiteral("规则"), [](CPlan& plan) {
        // Each rule is tied to one kind of content, so the first can only flag a post and the
        // second only a sub-post. That gives the two illegal items expected below.
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("开头词"), QStringLiteral("开头"), CKeywordParam::POST_CONTENT));
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("引号"), QStringLiteral("斜杠"), CKeywordParam::LZL_CONTENT));
    });
    WritePlan(QStringLiteral("宽松"), [](CPlan& plan) {
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("开头词"), QStringLiteral("开头"), CKeywordParam::POST_CONTENT));
        plan.m_trustedRules->push_back(KeywordRule(QStringLiteral("有签名"), QStringLiteral("签名档")));
    });
    // Taken after both plans are written, so that they belong to the expected state.
    const QStringList before = FilesUnder(Data());
    const QString answer = Fixture(QStringLiteral("forumlink/client/post-page.json"));

    const CliResult strict =
        Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("规则"), QStringLiteral("--tid"), QStringLiteral("77"), answer});
    ASSERT_EQ(strict.exitCode, 0) << strict;
    EXPECT_TRUE(strict.out.contains(QStringLiteral("77 1楼 (pid 9001): 触发违规规则 开头词"))) << strict;
    // Position and length of the match: it starts at character 0 and is 2 characters long, the
    // length of 开头.
    EXPECT_TRUE(strict.out.contains(QStringLiteral("at 0+2: «开头»"))) << strict;
    EXPECT_TRUE(strict.out.contains(QStringLiteral("77 1楼回复 (id 7002): 触发违规规则 引号"))) << strict;
    // The five items are those that parse client-posts prints for the same file; the sub-posts are
    // judged along with the posts.
    EXPECT_TRUE(strict.out.contains(QStringLiteral("5 items judged, 2 illegal"))) << strict;

    // Trusted rules come first, as in a scan.
    const CliResult lenient = Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("宽松"), answer});
    ASSERT_EQ(lenient.exitCode, 0) << lenient;
    EXPECT_TRUE(lenient.out.contains(QStringLiteral("5 items judged, 0 illegal"))) << lenient;

    // Covers both runs above: judging must not leave a log, a cache or any other new file in the
    // data folder.
    EXPECT_EQ(FilesUnder(Data()), before);
    const CliResult noPlan = Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("无"), answer});
    // A plan that does not exist has its own code, 7, apart from the 1 and 2 of parse.
    EXPECT_EQ(noPlan.exitCode, 7) << noPlan;
}

TEST_F(ParseCliTest, RulesSwitchedOffByTheirPatternFlagNothing)
{
    WritePlan(QStringLiteral("坏"), [](CPlan& plan) { AddBrokenPatternRules(*plan.m_illegalRules); });
    const CliResult run = Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("坏"),
                               QStringLiteral("--tid"), QStringLiteral("77"),
                               Fixture(QStringLiteral("forumlink/client/post-page.json"))});
    // A switched-off rule is only a warning here and the run succeeds, while plan show reports the
    // same state as an error and exits with 7.
    ASSERT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(run.out.contains(QStringLiteral("5 items judged, 0 illegal"))) << run;
    // Rules are numbered from 1, in the order they have in the plan.
    EXPECT_TRUE(run.err.contains(QStringLiteral("warning: IllegalRules 1 \"坏规则\" is switched off"))) << run;
    EXPECT_TRUE(run.err.contains(QStringLiteral("warning: IllegalRules 2 \"无链接\" is switched off"))) << run;
}

TEST_F(ParseCliTest, ControlCharactersOfTheForumNeverReachTheTerminal)
{
    WritePlan(QStringLiteral("规则"), [](CPlan& plan) {
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("开头词"), QStringLiteral("开头"), CKeywordParam::POST_CONTENT));
    });
    // A post that would retitle the window, clear the screen and ring.
    QByteArray answer = ReadFile(Fixture(QStringLiteral("forumlink/client/post-page.json")));
    // Guards the replacement below. If the fixture were worded differently, replace() would change
    // nothing and the test would pass without any control character in the input.
    ASSERT_TRUE(answer.contains("\"text\": \"开头 \""));
    // The doubled backslashes put JSON escapes into the file, so the characters only become real
    // controls once the answer is parsed. 0x9B is the one-character form of ESC [ and has to be
    // caught too.
    answer.replace("\"text\": \"开头 \"", "\"text\": \"开头\\u001b]0;PWNED\\u0007\\u001b[2J\\u009b\"");
    const QString path = Data() + QStringLiteral("/hostile.json");
    ASSERT_TRUE(WriteFile(path, answer));

    const CliResult run =
        Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("规则"), QStringLiteral("--tid"), QStringLiteral("77"), path});
    ASSERT_EQ(run.exitCode, 0) << run;
    // Both streams are checked, since either can end up on a terminal.
    for (const QChar control : {QChar(0x1B), QChar(0x07), QChar(0x9B)}) {
        EXPECT_FALSE(run.out.contains(control)) << run;
        EXPECT_FALSE(run.err.contains(control)) << run;
    }
    // Each control becomes one U+FFFD and the printable rest stays: ESC, BEL, ESC and 0x9B give
    // four marks around ]0;PWNED and [2J. The match itself is still shown in full.
    EXPECT_TRUE(run.out.contains(QStringLiteral("«开头»\uFFFD]0;PWNED\uFFFD\uFFFD[2J\uFFFD"))) << run;
}

}  // namespace
