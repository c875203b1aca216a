// history list, stats, replay and prune on what korvane-cli scan recorded
// against forumsim.

#include "CliTestSupport.h"

#include <history/HistoryDatabase.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace cli_test;

namespace {

// The two keywords share their beginning but neither contains the other, so each post matches
// exactly one rule.
const QString FIRST = QStringLiteral("违规词甲乙");
const QString SECOND = QStringLiteral("违规词丙丁");

// Each test starts with two spam posts in the same thread and two plans: "默认" flags both posts,
// "宽松" only the first. Nothing is scanned yet, so the history begins with the test's own call to
// Scan.
class HistoryCliTest : public CliTest {
protected:
    void SetUp() override
    {
        // Comes first, since everything below needs the simulator and the data folder it creates.
        CliTest::SetUp();
        AddAccount();
        // Scan names no plan and still finds both posts, so this is the plan a scan uses by
        // default.
        WritePlan(QStringLiteral("默认"), [](CPlan& plan) {
            plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), FIRST, CKeywordParam::POST_CONTENT));
            plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("第二规则"), SECOND, CKeywordParam::POST_CONTENT));
        });
        // Has the first rule word for word and lacks the second. Replaying with it can therefore
        // change the outcome for m_second only.
        WritePlan(QStringLiteral("宽松"), [](CPlan& plan) {
            plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), FIRST, CKeywordParam::POST_CONTENT));
        });
        // Takes the first thread that is not pinned to the top. If there were none, m_tid would
        // stay 0.
        for (const forumsim::ThreadRecord& thread : m_sim->Threads()) {
            if (!thread.top) {
                m_tid = thread.tid;
                break;
            }
        }
        m_first = AddSpamPost("看这里 违规词甲乙 快来");
        m_second = AddSpamPost("违规词丙丁 私聊");
    }

    // Returns the pid the simulator gave the post, which the tests look for in the history.
    uint64_t AddSpamPost(const std::string& text)
    {
        return m_sim->AddPost({m_tid, {}, {forumsim::Piece::MakeText(text)}, forumsim::SpamKind::Keyword, 0});
    }

    // One pass makes the program end by itself, and the value of --confirm answers each question:
    // "yes" deletes the post, "no" leaves it. A failed check leaves only this function.
    void Scan(const QString& confirm)
    {
        const CliResult scan = Run({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM, QStringLiteral("--passes"),
                                    QStringLiteral("1"), QStringLiteral("--confirm"), confirm});
        ASSERT_EQ(scan.exitCode, 0) << scan;
    }

    // One JSON object a line.
    std::vector<QJsonObject> JsonLines(const CliResult& result)
    {
        // A line that is not valid JSON becomes an empty object and still counts, so it shows up
        // in the checks on size and pid.
        std::vector<QJsonObject> lines;
        for (const QString& line : result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
        return lines;
    }

    // For commands that print a single object, not one a line. Output that cannot be parsed gives
    // an empty object, whose fields read as 0 or empty, so the exit code is checked here as well.
    QJsonObject Json(const QStringList& args)
    {
        const CliResult result = Run(args + QStringList{QStringLiteral("--json")});
        EXPECT_EQ(result.exitCode, 0) << result;
        return QJsonDocument::fromJson(result.out.toUtf8()).object();
    }

    uint64_t m_tid = 0;
    // The post that "测试规则" flags; m_second belongs to "第二规则".
    uint64_t m_first = 0;
    uint64_t m_second = 0;
};

// Follows the two deletions of one scan through the JSON list, the filtered text list and the
// counts per rule, which all have to agree.
TEST_F(HistoryCliTest, ListAndStatsShowWhatTheScanDid)
{
    Scan(QStringLiteral("yes"));

    const CliResult list = Run({QStringLiteral("history"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.exitCode, 0) << list;
    // Keyed by pid, so the order in which the entries are listed does not matter. The pid is a
    // string in the JSON; toString() would give an empty key for a number.
    std::map<QString, QJsonObject> byPid;
    for (const QJsonObject& entry : JsonLines(list))
        byPid[entry[QStringLiteral("pid")].toString()] = entry;
    ASSERT_EQ(byPid.size(), 2U) << list;
    // A pid that is not in the map yields an empty object, which then fails the checks on its
    // fields.
    const QJsonObject first = byPid[QString::number(m_first)];
    EXPECT_EQ(first[QStringLiteral("rule")].toString(), QStringLiteral("测试规则"));
    EXPECT_EQ(first[QStringLiteral("matched")].toString(), FIRST);
    EXPECT_EQ(first[QStringLiteral("answer")].toString(), QStringLiteral("confirmed"));
    const QJsonArray operations = first[QStringLiteral("operations")].toArray();
    // One operation per post: the deletion, and it has to be recorded as successful, not just
    // attempted.
    ASSERT_EQ(operations.size(), 1);
    EXPECT_EQ(operations[0].toObject()[QStringLiteral("action")].toString(), QStringLiteral("delete"));
    EXPECT_TRUE(operations[0].toObject()[QStringLiteral("succeeded")].toBool());
    // The second number is used twice in the pattern, and arg() fills in both places: thread 5 and
    // post 7 give "/p/5?pid=7#7".
    EXPECT_TRUE(first[QStringLiteral("link")].toString().endsWith(
        QStringLiteral("/p/%1?pid=%2#%2").arg(m_tid).arg(m_first)));

    // The same as text, filtered by rule.
    const CliResult second = Run({QStringLiteral("history"), QStringLiteral("list"), QStringLiteral("--rule"),
                                  QStringLiteral("第二规则")});
    ASSERT_EQ(second.exitCode, 0) << second;
    EXPECT_TRUE(second.out.contains(QStringLiteral("第二规则  [confirmed, delete]"))) << second;
    EXPECT_TRUE(second.out.contains(QString::number(m_second))) << second;
    // The other rule's post must be missing, which shows that --rule narrows the list and does not
    // merely mark the matches.
    EXPECT_FALSE(second.out.contains(QString::number(m_first))) << second;

    const QJsonObject stats = Json({QStringLiteral("history"), QStringLiteral("stats")});
    std::map<QString, QJsonObject> rules;
    for (const QJsonValue& rule : stats[QStringLiteral("rules")].toArray())
        rules[rule.toObject()[QStringLiteral("rule")].toString()] = rule.toObject();
    // Just the two rules that hit something; the posts that no rule flagged add no entry here.
    ASSERT_EQ(rules.size(), 2U);
    // One post per rule, found, confirmed and deleted, gives 1, 1 and 1, with nothing declined.
    for (const QString& name : {QStringLiteral("测试规则"), QStringLiteral("第二规则")}) {
        EXPECT_EQ(rules[name][QStringLiteral("hits")].toInt(), 1) << name.toStdString();
        EXPECT_EQ(rules[name][QStringLiteral("confirmed")].toInt(), 1) << name.toStdString();
        EXPECT_EQ(rules[name][QStringLiteral("deleted")].toInt(), 1) << name.toStdString();
        EXPECT_EQ(rules[name][QStringLiteral("declined")].toInt(), 0) << name.toStdString();
    }
    EXPECT_EQ(stats[QStringLiteral("passes")].toInt(), 1);
    // More than the two hits, because the items that were examined and passed are kept as well.
    // Replay depends on them.
    EXPECT_GT(stats[QStringLiteral("judged")].toInt(), 2);
}

// The same two hits, answered with "no": they stay in the history, but as ignored and without an
// operation.
TEST_F(HistoryCliTest, DeclinedItemsAreListedAsIgnoredAndCountedDeclined)
{
    Scan(QStringLiteral("no"));
    const CliResult ignored = Run({QStringLiteral("history"), QStringLiteral("list"), QStringLiteral("--action"),
                                   QStringLiteral("ignored"), QStringLiteral("--json")});
    ASSERT_EQ(ignored.exitCode, 0) << ignored;
    EXPECT_EQ(JsonLines(ignored).size(), 2U) << ignored;
    const CliResult deleted = Run({QStringLiteral("history"), QStringLiteral("list"), QStringLiteral("--action"),
                                   QStringLiteral("delete")});
    // The filter finds nothing, and that is an empty output, not an error.
    EXPECT_TRUE(deleted.out.isEmpty()) << deleted;
    const CliResult stats = Run({QStringLiteral("history"), QStringLiteral("stats")});
    ASSERT_EQ(stats.exitCode, 0) << stats;
    // Every hit declined: the rule is marked.
    EXPECT_TRUE(stats.out.contains(QStringLiteral("← 100% declined"))) << stats;
}

// Replay judges the recorded items again under a given plan and reports the differences from what
// was decided at the time.
TEST_F(HistoryCliTest, ReplayTellsWhatAnotherPlanWouldHaveDone)
{
    Scan(QStringLiteral("yes"));
    // The control case: the plan the scan used must reproduce its own decisions, so 2 flagged
    // before, 2 after and no change.
    const QJsonObject same = Json({QStringLiteral("history"), QStringLiteral("replay"), QStringLiteral("--plan"),
                                   QStringLiteral("默认")});
    EXPECT_TRUE(same[QStringLiteral("changes")].toArray().isEmpty());
    EXPECT_EQ(same[QStringLiteral("flaggedBefore")].toInt(), 2);
    EXPECT_EQ(same[QStringLiteral("flaggedAfter")].toInt(), 2);

    const QJsonObject looser = Json({QStringLiteral("history"), QStringLiteral("replay"), QStringLiteral("--plan"),
                                     QStringLiteral("宽松")});
    const QJsonArray changes = looser[QStringLiteral("changes")].toArray();
    // Only the post of the missing rule changes. The first post is flagged under both plans and so
    // is not listed.
    ASSERT_EQ(changes.size(), 1);
    const QJsonObject change = changes[0].toObject();
    EXPECT_EQ(change[QStringLiteral("change")].toString(), QStringLiteral("no longer flagged"));
    EXPECT_EQ(change[QStringLiteral("pid")].toString(), QString::number(m_second));
    EXPECT_EQ(change[QStringLiteral("ruleBefore")].toString(), QStringLiteral("第二规则"));
    // The key has to be there with a null value. A missing key would be undefined, for which
    // isNull() is false.
    EXPECT_TRUE(change[QStringLiteral("ruleAfter")].isNull());

    // The same replay as text, where the changes are grouped under a heading with their number.
    const CliResult text = Run({QStringLiteral("history"), QStringLiteral("replay"), QStringLiteral("--plan"),
                                QStringLiteral("宽松")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("no longer flagged (1):"))) << text;
    EXPECT_TRUE(text.out.contains(QStringLiteral("was 第二规则"))) << text;
}

TEST_F(HistoryCliTest, PruneAllEmptiesTheHistory)
{
    Scan(QStringLiteral("yes"));
    // Counted before pruning, since the message has to name every item removed, the unflagged ones
    // included, and not just the two hits.
    const int judged = Json({QStringLiteral("history"), QStringLiteral("stats")})[QStringLiteral("judged")].toInt();
    ASSERT_GT(judged, 2);
    const CliResult prune = Run({QStringLiteral("history"), QStringLiteral("prune"), QStringLiteral("--all")});
    ASSERT_EQ(prune.exitCode, 0) << prune;
    // Compares the start only, so the command may print more after it.
    EXPECT_TRUE(prune.out.startsWith(QStringLiteral("%1 items removed (all)").arg(judged))) << prune;
    const CliResult list = Run({QStringLiteral("history"), QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list;
    EXPECT_TRUE(list.out.isEmpty()) << list;
    // The list shows only part of what is stored, so the count of judged items is what proves the
    // history empty.
    EXPECT_EQ(Json({QStringLiteral("history"), QStringLiteral("stats")})[QStringLiteral("judged")].toInt(), 0);
}

// The statistics window reading while the history is emptied keeps the
// rewritten file from replacing the old one: the command says so and fails,
// and once the reader is done a second run completes.
TEST_F(HistoryCliTest, PruneAllDoesNotClaimTheTextGoneWhileAReaderHoldsIt)
{
    Scan(QStringLiteral("yes"));
    // The history belongs to an account and lies in that account's folder, beside its cookie file.
    const QString path =
        AccountFile(QString::fromStdString(m_sim->Account(forumsim::Role::Chief).userName), QStringLiteral("history.sqlite"));
    const QStringList pruneAll = {QStringLiteral("history"), QStringLiteral("prune"), QStringLiteral("--all")};
    {
        CHistoryDatabase::OpenReport report;
        const auto reader = CHistoryDatabase::Open(path, QString(), &report);
        ASSERT_TRUE(reader) << report.error.toStdString();
        // Set inside the callback. If no item were read, the checks in there would never run and
        // the test would pass without testing anything.
        bool read = false;
        // The prune runs from inside the callback because the read is still going on at that
        // point, which is the situation to be tested. Returning false stops after the first item;
        // otherwise the command would run again for every further one.
        reader->ForEachItem(std::nullopt, std::nullopt, [&](HistoryItem&&) {
            read = true;
            const CliResult prune = Run(pruneAll);
            EXPECT_EQ(prune.exitCode, 1) << prune;
            EXPECT_FALSE(prune.out.contains(QStringLiteral("items removed"))) << prune;
            EXPECT_TRUE(prune.err.startsWith(QStringLiteral("error: "))) << prune;
            EXPECT_TRUE(prune.err.contains(QStringLiteral("is reading the history"))) << prune;
            EXPECT_TRUE(prune.err.contains(QStringLiteral("the file still holds the removed text"))) << prune;
            return false;
        });
        ASSERT_TRUE(read);
    }
    // The items themselves are gone already.
    EXPECT_EQ(Json({QStringLiteral("history"), QStringLiteral("stats")})[QStringLiteral("judged")].toInt(), 0);

    // The block above has ended and closed the reader. There are no items left to remove, hence
    // the 0, but the run still has to finish rewriting the file that the first one could not
    // replace.
    const CliResult again = Run(pruneAll);
    ASSERT_EQ(again.exitCode, 0) << again;
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("0 items removed (all)"))) << again;
    QByteArray bytes = ReadFile(path);
    ASSERT_FALSE(bytes.isEmpty());
    // SQLite can keep recent changes in the -wal file beside the database, so removed text might
    // survive there and both files are searched.
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        bytes += ReadFile(path + QStringLiteral("-wal"));
    // Looks at the raw bytes, since text deleted from the tables can remain in unused parts of the
    // file, where no query would find it.
    EXPECT_FALSE(bytes.contains(FIRST.toUtf8()));
    EXPECT_FALSE(bytes.contains(SECOND.toUtf8()));
}

// No scan is run here, so the accepted commands work without a history as well.
TEST_F(HistoryCliTest, RefusesWhatItCannotReadAndAnswersNothingWithoutAHistory)
{
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Exit code 2 stands for arguments that cannot be understood: a word or a bare year as a time,
    // an unknown action, a limit of 0, a replay without a plan. A plan that does not exist gives
    // 7. The last two rows are valid time forms, a date, a span such as 7d and a date with a time,
    // and succeed although there is nothing to show.
    const std::vector<Case> cases = {
        {{QStringLiteral("list"), QStringLiteral("--since"), QStringLiteral("yesterday")}, 2},
        {{QStringLiteral("list"), QStringLiteral("--until"), QStringLiteral("2026")}, 2},
        {{QStringLiteral("list"), QStringLiteral("--action"), QStringLiteral("mute")}, 2},
        {{QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("0")}, 2},
        {{QStringLiteral("replay")}, 2},
        {{QStringLiteral("replay"), QStringLiteral("--plan"), QStringLiteral("没有的方案")}, 7},
        {{QStringLiteral("list"), QStringLiteral("--since"), QStringLiteral("2026-12-01")}, 0},
        {{QStringLiteral("stats"), QStringLiteral("--since"), QStringLiteral("7d"), QStringLiteral("--until"),
          QStringLiteral("2026-12-01 08:30")}, 0},
    };
    for (const Case& c : cases) {
        const CliResult result = Run(QStringList{QStringLiteral("history")} + c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << result;
    }
    // Nothing recorded yet: nothing listed, and no file made for it.
    const CliResult list = Run({QStringLiteral("history"), QStringLiteral("list")});
    // The remark goes to standard error, so a script reading the output sees an empty list.
    EXPECT_TRUE(list.out.isEmpty()) << list;
    EXPECT_TRUE(list.err.contains(QStringLiteral("no history kept yet"))) << list;
    // Checked after all the commands above, so none of them may have created the database merely
    // by looking for it.
    EXPECT_FALSE(QFileInfo::exists(AccountFile(QString::fromStdString(m_sim->Account(forumsim::Role::Chief).userName),
                                               QStringLiteral("history.sqlite"))));
}

}  // namespace

namespace {

// The demo's own folder, kept: the history shows what its summary tells.
TEST_F(HistoryCliTest, AfterTheDemoTheHistoryShowsWhatItDid)
{
    // Apart from the fixture's data folder, whose history would otherwise be mixed with the
    // demo's.
    const QString folder = Folder() + QStringLiteral("/demo");
    const CliResult demo = Run({QStringLiteral("demo"), QStringLiteral("--passes"), QStringLiteral("2"),
                                QStringLiteral("--data-dir"), folder},
                               {}, false);
    ASSERT_EQ(demo.exitCode, 0) << demo;
    // With the multiline option ^ matches at the start of each line, so the summary line is found
    // wherever it stands. From "deleted:   12 " the group takes 12.
    const QRegularExpression deletedLine(QStringLiteral("^deleted: +(\\d+) "), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch deleted = deletedLine.match(demo.out);
    ASSERT_TRUE(deleted.hasMatch()) << demo;
    EXPECT_TRUE(demo.out.contains(QStringLiteral("history:"))) << demo;

    // Reads the demo's folder again in a second process, so the numbers come from what was stored
    // on disk.
    const CliResult stats = Run({QStringLiteral("history"), QStringLiteral("stats"), QStringLiteral("--json"),
                                 QStringLiteral("--data-dir"), folder},
                                {}, false);
    ASSERT_EQ(stats.exitCode, 0) << stats;
    // The summary gives one total while the statistics count per rule, so the rules' deletions are
    // added up before comparing.
    int storedDeletions = 0;
    for (const QJsonValue& rule : QJsonDocument::fromJson(stats.out.toUtf8()).object()[QStringLiteral("rules")].toArray())
        storedDeletions += rule.toObject()[QStringLiteral("deleted")].toInt();
    EXPECT_EQ(storedDeletions, deleted.captured(1).toInt()) << demo << stats;
}

}  // namespace
