// scan against forumsim: the confirmation modes, the refusals, and a stop by
// signal that loses nothing.

#include "CliTestSupport.h"

#include <core/UserCache.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
#include <csignal>

using namespace cli_test;

namespace {

// The posts in these tests repeat this word as a plain literal, because the simulator takes
// std::string, and the prompt check looks for it between « and ». A change here has to be made in
// those literals too, or the rule stops catching the posts.
const QString KEYWORD = QStringLiteral("违规词甲乙");

class ScanCliTest : public CliTest {
protected:
    // The base set-up runs first because the account, the plan and the simulator used below depend
    // on it. Scan passes no --plan, and the rule its log names comes from the plan written here.
    // Tests that need other options write the plan of the same name again before they start a
    // scan.
    void SetUp() override
    {
        CliTest::SetUp();
        m_account = QString::fromStdString(AddAccount().userName);
        WritePlan(QStringLiteral("默认"), [](CPlan& plan) {
            plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), KEYWORD, CKeywordParam::POST_CONTENT));
        });
        // The spam posts go into the first thread that is not a top thread. Were there none, m_tid
        // would keep its 0 and the posts would be added to thread number 0.
        for (const forumsim::ThreadRecord& thread : m_sim->Threads()) {
            if (!thread.top) {
                m_tid = thread.tid;
                break;
            }
        }
    }

    // Adds one post to the chosen thread and returns its pid. Tests keep that number to ask
    // Deleted for the post's fate and, cast to int64_t, to look it up in the ignore list.
    uint64_t AddSpamPost(const std::string& text)
    {
        return m_sim->AddPost({m_tid, {}, {forumsim::Piece::MakeText(text)}, forumsim::SpamKind::Keyword, 0});
    }

    // Asks the simulator rather than the program's log, so it shows what the service really did. A
    // pid that is not in the thread also gives false, which means that expecting false does not
    // prove that the post exists.
    bool Deleted(uint64_t pid) const
    {
        for (const forumsim::PostRecord& post : m_sim->Posts(m_tid, true)) {
            if (post.pid == pid)
                return post.deleted;
        }
        return false;
    }

    // Reads the account's cache from disk, so it shows what a finished scan saved and nothing that
    // lived only in that process. A failed load marks the test as failed but still returns the
    // cache, and the checks after it go on.
    CUserCache SavedCache() const
    {
        CUserCache cache;
        EXPECT_TRUE(cache.Load(AccountFile(m_account, QStringLiteral("cache.xml"))));
        return cache;
    }

    // One pass lets the scan end by itself, which Run needs in order to return a result. The input
    // becomes the program's standard input, and with the empty default a question finds its end at
    // once. Options in "more" come last on the command line. Tests that need another number of
    // passes, or must act while the scan runs, use Run or Start directly.
    CliResult Scan(const QString& confirm, const QByteArray& input = {}, QStringList more = {})
    {
        return Run(QStringList{QStringLiteral("scan"), QStringLiteral("--forum"), FORUM, QStringLiteral("--passes"),
                               QStringLiteral("1"), QStringLiteral("--confirm"), confirm} +
                       more,
                   input);
    }

    QString m_account;
    // Stays 0 until SetUp has picked a thread.
    uint64_t m_tid = 0;
};

// Two scans share one account folder, so what the first leaves in the cache decides what the
// second does. "no" has to put the post on the ignore list as well as spare it, while "yes"
// deletes and must leave the list alone.
TEST_F(ScanCliTest, ConfirmYesActsAndConfirmNoIgnoresForGood)
{
    const uint64_t pid = AddSpamPost("看这里 违规词甲乙 快来");
    const CliResult no = Scan(QStringLiteral("no"));
    ASSERT_EQ(no.exitCode, 0) << no;
    EXPECT_FALSE(Deleted(pid));
    // The simulator counts pids unsigned while the ignore list is searched by a signed number,
    // hence the cast here and in the tests below.
    EXPECT_TRUE(SavedCache().m_ignoredPID.Contains(int64_t(pid)));
    EXPECT_TRUE(no.out.contains(QStringLiteral("触发违规规则 测试规则"))) << no;
    EXPECT_TRUE(no.out.contains(QStringLiteral("忽略 "))) << no;
    EXPECT_TRUE(no.out.contains(QStringLiteral("确认监控贴吧：模拟吧 吧，使用账号：") + m_account)) << no;

    // Added after the first scan, so the second meets one new post beside the one already
    // declined.
    const uint64_t second = AddSpamPost("又一条 违规词甲乙");
    const CliResult yes = Scan(QStringLiteral("yes"));
    ASSERT_EQ(yes.exitCode, 0) << yes;
    EXPECT_TRUE(Deleted(second));
    // The one declined before is not judged again.
    EXPECT_FALSE(Deleted(pid));
    // Both posts still match the rule at this point. A count of 2 would mean that the ignored one
    // was judged again.
    EXPECT_EQ(yes.out.count(QStringLiteral("触发违规规则")), 1) << yes;
    EXPECT_FALSE(SavedCache().m_ignoredPID.Contains(int64_t(second)));
    // The account's forum was remembered.
    EXPECT_TRUE(ReadFile(AccountFile(m_account, QStringLiteral("options.xml"))).contains("<ForumName>模拟吧</ForumName>"));
}

// Covers the three kinds of answer in one run: one that is not understood, a refusal and a
// consent.
TEST_F(ScanCliTest, ConfirmAskShowsTheMatchAndTakesEachAnswer)
{
    const uint64_t first = AddSpamPost("第一条 违规词甲乙");
    const uint64_t second = AddSpamPost("第二条 违规词甲乙");
    // Three lines answer two questions. "maybe" is not accepted and leaves the first question
    // open, "n" then declines it, and "y" accepts the second.
    const CliResult asked = Scan(QStringLiteral("ask"), "maybe\nn\ny\n");
    ASSERT_EQ(asked.exitCode, 0) << asked;
    // Two and not three: the answer that was not understood brings the hint checked below, without
    // the whole question being shown again.
    EXPECT_EQ(asked.err.count(QStringLiteral("确认操作 ")), 2) << asked;
    EXPECT_EQ(asked.err.count(QStringLiteral("«违规词甲乙»")), 2) << asked;
    EXPECT_TRUE(asked.err.contains(QStringLiteral("answer y or n"))) << asked;
    // Asked in the order found: one declined, one deleted.
    EXPECT_NE(Deleted(first), Deleted(second));
    // Which post is asked about first is left open, so each is compared with its own fate: a post
    // is on the ignore list exactly when it was not deleted.
    const CUserCache cache = SavedCache();
    EXPECT_EQ(cache.m_ignoredPID.Contains(int64_t(first)), !Deleted(first));
    EXPECT_EQ(cache.m_ignoredPID.Contains(int64_t(second)), !Deleted(second));
}

// The end of input is no answer. Taking it for "yes" would delete unasked, and taking it for "no"
// would put the post on the ignore list for good, so the scan stops with exit code 0 and leaves
// both the post and the list as they were.
TEST_F(ScanCliTest, InputEndingWhileAskingStopsWithoutActingOrIgnoring)
{
    const uint64_t pid = AddSpamPost("违规词甲乙");
    const CliResult ended = Scan(QStringLiteral("ask"));
    EXPECT_EQ(ended.exitCode, 0) << ended;
    EXPECT_TRUE(ended.err.contains(QStringLiteral("standard input ended"))) << ended;
    EXPECT_FALSE(Deleted(pid));
    EXPECT_FALSE(SavedCache().m_ignoredPID.Contains(int64_t(pid)));
}

TEST_F(ScanCliTest, RulesSwitchedOffByTheirPatternAreLoggedOnceAndTouchNothing)
{
    // Replaces the plan from SetUp. The broken rules stand before the working one, so the test
    // also shows that they do not keep a later rule from being applied.
    WritePlan(QStringLiteral("默认"), [](CPlan& plan) {
        AddBrokenPatternRules(*plan.m_illegalRules);
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), KEYWORD, CKeywordParam::POST_CONTENT));
    });
    const uint64_t pid = AddSpamPost("看这里 违规词甲乙 快来");
    // Comes after the post is added and before the scan starts, so the moderation requests counted
    // below belong to this run.
    m_sim->ResetJournal();
    // Started directly because Scan fixes the number of passes at one. It takes a second pass to
    // show that the notice about a switched-off rule is not repeated.
    const CliResult scan = Run({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM, QStringLiteral("--passes"),
                                QStringLiteral("2"), QStringLiteral("--confirm"), QStringLiteral("yes")});
    ASSERT_EQ(scan.exitCode, 0) << scan;
    EXPECT_EQ(scan.out.count(QStringLiteral("违规规则已停用（正则表达式错误）：坏规则：[加微信")), 1) << scan;
    EXPECT_EQ(scan.out.count(QStringLiteral("违规规则已停用（正则表达式错误）：无链接：(http")), 1) << scan;
    // The one working rule caught the one spam post; nothing else was touched.
    EXPECT_TRUE(Deleted(pid));
    std::vector<std::string> moderation;
    for (const forumsim::JournalEntry& entry : m_sim->Journal()) {
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the prefix "mod.": "mod.ban" passes and "web.forum" does not.
        if (entry.endpoint.rfind("mod.", 0) == 0)
            moderation.push_back(entry.endpoint + " " + entry.detail);
    }
    // One request in all, which is the deletion of the spam post. A broken rule that matched
    // everything would add more, and the failure message lists them.
    EXPECT_EQ(moderation.size(), 1u) << testing::PrintToString(moderation);
    EXPECT_EQ(scan.out.count(QStringLiteral("触发违规规则")), 1) << scan;
}

// Runs the same kind of scan once for each log format and checks standard output as a program
// reading it would.
TEST_F(ScanCliTest, LogIsWrittenAsTheHtmlDocumentOrAsJsonLines)
{
    AddSpamPost("违规词甲乙");
    const CliResult html = Scan(QStringLiteral("yes"), {}, {QStringLiteral("--log"), QStringLiteral("html")});
    ASSERT_EQ(html.exitCode, 0) << html;
    // Together with the check of the ending, this demands that standard output is the document and
    // nothing else. A stray line before the head or after the closing tag would fail one of the
    // two.
    EXPECT_TRUE(html.out.startsWith(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\""))) << html;
    EXPECT_TRUE(html.out.endsWith(QStringLiteral("</body></html>\n"))) << html;
    EXPECT_TRUE(html.out.contains(QStringLiteral("<font color=red> 触发违规规则 </font>测试规则<br />"))) << html;

    // The first scan was told to delete its post, so the second needs a fresh one to have
    // something to judge.
    AddSpamPost("又是 违规词甲乙");
    const CliResult jsonl = Scan(QStringLiteral("yes"), {}, {QStringLiteral("--log"), QStringLiteral("jsonl")});
    ASSERT_EQ(jsonl.exitCode, 0) << jsonl;
    // The output ends with a line break, which would otherwise yield an empty last piece that is
    // no JSON object.
    const QStringList lines = jsonl.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    bool sawJudgement = false;
    for (const QString& line : lines) {
        // A line that is not JSON gives an empty object here. Its "time" then reads as an empty
        // string and fails the pattern below, so broken lines are caught without a check of their
        // own.
        const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                        .match(entry.value(QStringLiteral("time")).toString())
                        .hasMatch())
            << line.toStdString();
        ASSERT_FALSE(entry.value(QStringLiteral("html")).toString().isEmpty()) << line.toStdString();
        // The rule's name is looked for in "text" because markup separates the two parts in
        // "html": there it reads 触发违规规则 </font>测试规则, while the plain text has them side by side
        // with one blank.
        if (entry.value(QStringLiteral("html")).toString().contains(QStringLiteral("触发违规规则"))) {
            sawJudgement = true;
            EXPECT_TRUE(entry.value(QStringLiteral("text")).toString().endsWith(QStringLiteral("触发违规规则 测试规则")))
                << line.toStdString();
        }
    }
    // Without this flag the loop would pass just as well if no line reported a judgement.
    EXPECT_TRUE(sawJudgement) << jsonl;
}

// Scripts rely on the exit codes, so each refusal is tied to its number: 2 for wrong arguments, 3
// for no usable account, 4 for a forum that does not exist and 7 for a plan that cannot be used.
// The message has to arrive on standard error.
TEST_F(ScanCliTest, ScanIsRefusedWithTheReasonAndItsExitCode)
{
    // This plan exists but holds no rules. The plan 无 in the table is never written, which keeps
    // the two refusals with exit code 7 apart by their messages.
    WritePlan(QStringLiteral("空"), [](CPlan&) {});
    const struct {
        QStringList args;
        int exitCode;
        QString message;
    } cases[] = {
        {{QStringLiteral("--forum"), QStringLiteral("没有这个吧")}, 4, QStringLiteral("贴吧不存在！(也可能是度娘抽了...)")},
        {{QStringLiteral("--forum"), FORUM, QStringLiteral("--plan"), QStringLiteral("空")}, 7, QStringLiteral("至少设置一个违规规则！")},
        {{QStringLiteral("--forum"), FORUM, QStringLiteral("--plan"), QStringLiteral("无")}, 7, QStringLiteral("there is no plan")},
        {{QStringLiteral("--forum"), FORUM, QStringLiteral("--passes"), QStringLiteral("1"), QStringLiteral("--for"),
          QStringLiteral("1m")},
         2,
         QStringLiteral("exclude each other")},
        {{QStringLiteral("--forum"), FORUM, QStringLiteral("--page"), QStringLiteral("0")}, 2, QStringLiteral("--page")},
        {{}, 2, QStringLiteral("请输入贴吧名！")},
    };
    for (const auto& c : cases) {
        // Scan would add --forum and --passes by itself, and the cases have to be able to leave
        // them out or combine them differently.
        const CliResult result = Run(QStringList{QStringLiteral("scan")} + c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << result;
        EXPECT_TRUE(result.err.contains(c.message)) << result;
    }

    // Choosing [NULL] leaves no account in use. It comes after the table because those cases are
    // meant to fail for their own reasons and not for want of an account.
    ASSERT_EQ(Run({QStringLiteral("account"), QStringLiteral("use"), QStringLiteral("[NULL]")}).exitCode, 0);
    const CliResult noAccount = Scan(QStringLiteral("yes"));
    EXPECT_EQ(noAccount.exitCode, 3) << noAccount;
    EXPECT_TRUE(noAccount.err.contains(QStringLiteral("no account is in use"))) << noAccount;
}

// A damaged settings file reads as its defaults; the scan says so and where
// its content went, instead of only what the defaults mean.
TEST_F(ScanCliTest, DamagedSettingsFilesAreNamedWithTheirCopy)
{
    // Each case names the file to damage, what its loss means to the user and the command that
    // puts it right. Both end in exit code 3, so only the text tells them apart.
    const struct {
        const char* what;
        QString file;
        QString meaning;
        QString remedy;
    } cases[] = {
        {"global settings", Data() + QStringLiteral("/options.xml"), QStringLiteral("so no account is in use"),
         QStringLiteral("korvane-cli account use NAME")},
        {"cookie", AccountFile(m_account, QStringLiteral("ck.xml")),
         QStringLiteral("so the account \"") + m_account + QStringLiteral("\" has no login"),
         QStringLiteral("korvane-cli account add ") + m_account},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept so that the file can be put back at the end of the round.
        const QByteArray intact = ReadFile(c.file);
        // Cutting the file in half leaves its XML without the closing tags, so it cannot be parsed
        // although it is there and not empty.
        const QByteArray damaged = intact.left(intact.size() / 2);
        ASSERT_TRUE(WriteFile(c.file, damaged));

        const CliResult result = Scan(QStringLiteral("yes"));
        EXPECT_EQ(result.exitCode, 3) << result;
        // The message has to name the file, the consequence and the copy. The comparison stops at
        // the opening bracket, so what follows there may change without breaking the test.
        EXPECT_TRUE(result.err.contains(QStringLiteral("warning: \"") + c.file +
                                        QStringLiteral("\" is damaged and could not be read, ") + c.meaning +
                                        QStringLiteral("; what it held is kept in \"") + c.file +
                                        QStringLiteral(".damaged\" (")))
            << result;
        EXPECT_TRUE(result.err.contains(c.remedy)) << result;
        // The copy must hold the very bytes that could not be read, so that the user can still
        // recover something from them.
        EXPECT_EQ(ReadFile(c.file + QStringLiteral(".damaged")), damaged);

        // Commands that only read find the same damage again: one copy is kept.
        ASSERT_TRUE(WriteFile(c.file, damaged));
        EXPECT_EQ(Run({QStringLiteral("account"), QStringLiteral("list")}).exitCode, 0);
        // A second copy would carry this name. Without the check, each further command on a
        // damaged file could add one more.
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral(".damaged.2")));
        // The next round needs this file whole again: with the global settings still damaged, the
        // cookie case would stop at the missing account and never reach the cookie.
        ASSERT_TRUE(WriteFile(c.file, intact));
    }
}

// Lack of rights is a warning and no refusal: the scan runs to its end with exit code 0, and it is
// the service that turns the deletion down.
TEST_F(ScanCliTest, AccountWithoutModeratorRightsIsWarnedAndStillScans)
{
    const QString ordinary = QString::fromStdString(AddAccount(forumsim::Role::None).userName);
    // Names the account outright, so the test does not depend on which of the two is in use after
    // the second was added.
    ASSERT_EQ(Run({QStringLiteral("account"), QStringLiteral("use"), ordinary}).exitCode, 0);
    const uint64_t pid = AddSpamPost("违规词甲乙");
    const CliResult result = Scan(QStringLiteral("yes"));
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.err.contains(QStringLiteral("warning: 您不是吧主或小吧主或语音小编，无法删帖封号！"))) << result;
    EXPECT_TRUE(result.out.contains(QStringLiteral("本轮扫描结束"))) << result;
    // The service refuses the deletion; the log says so and offers the retry.
    EXPECT_FALSE(Deleted(pid));
    EXPECT_TRUE(result.out.contains(QStringLiteral("删除失败！"))) << result;
    // The marker carries the thread first and the post second, so thread 5 and post 9 give
    // [dp:5,9]. Swapped numbers would point the retry at something else.
    EXPECT_TRUE(result.out.contains(QStringLiteral("[dp:%1,%2]").arg(m_tid).arg(pid))) << result;
}

// The scan is started without --passes, so a signal is what ends it. Both signals have to lead to
// an orderly end, with the cache and the log written before the process exits.
TEST_F(ScanCliTest, StopSignalsEndTheScanAndSaveTheCacheAndTheLog)
{
    // The long interval gives the signal a wait to interrupt. With a short one the next pass could
    // begin first, and the test would no longer show that the wait itself is cut short.
    WritePlan(QStringLiteral("默认"), [](CPlan& plan) {
        *plan.m_scanInterval = 600;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), KEYWORD, CKeywordParam::POST_CONTENT));
    });
    // SIGHUP comes when the terminal or the ssh session goes away.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Removes the cache of the round before, so the one loaded at the end must have been saved
        // by this run. The check for existence comes first because removing a file that is not
        // there reports failure.
        ASSERT_TRUE(!QFileInfo::exists(AccountFile(m_account, QStringLiteral("cache.xml"))) ||
                    QFile::remove(AccountFile(m_account, QStringLiteral("cache.xml"))));
        // A folder for each signal, so that the one log file expected below cannot be left over
        // from the other round.
        const QString logs = Folder() + QStringLiteral("/logs%1").arg(signal);
        std::unique_ptr<QProcess> scan = Start({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM,
                                                QStringLiteral("--confirm"), QStringLiteral("yes"),
                                                QStringLiteral("--save-log"), logs});
        QByteArray out;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The loop ends when the pass is reported, when the time is up or when the process has
        // gone, so a scan that fails early cannot hang the test. The assertion after it tells the
        // first case from the others.
        while (!out.contains("本轮扫描结束") && std::chrono::steady_clock::now() < limit &&
               scan->state() == QProcess::Running) {
            scan->waitForReadyRead(200);
            // Output arrives in pieces that may split the awaited text, even inside a character,
            // so the search runs over everything gathered so far.
            out += scan->readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("本轮扫描结束")) << out.constData() << scan->readAllStandardError().constData();
        // In the wait between passes (ten minutes), which the stop must cut short.
        ::kill(pid_t(scan->processId()), signal);
        // Thirty seconds against an interval of ten minutes: a scan that slept through its wait
        // would still be running and fail here.
        ASSERT_TRUE(scan->waitForFinished(30000));
        // A process ended by the signal's default action counts as a crash exit, so this shows
        // that the program handled the signal itself.
        EXPECT_EQ(scan->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(scan->exitCode(), 0);
        out += scan->readAllStandardOutput();
        EXPECT_TRUE(out.contains("扫描结束")) << out.constData();
        EXPECT_TRUE(scan->readAllStandardError().contains("stopping"));

        const CUserCache cache = SavedCache();
        // The ignore list would not serve here, since "yes" declines nothing. A cache that was
        // written but empty would fail this check.
        EXPECT_GT(cache.m_reply.Size(), 0u) << "the threads scanned are remembered";
        const QStringList saved = QDir(logs).entryList({QStringLiteral("*.html")}, QDir::Files);
        ASSERT_EQ(saved.size(), 1) << logs.toStdString();
        EXPECT_TRUE(ReadFile(logs + QLatin1Char('/') + saved.front()).contains("<title>"));
    }
}

// The forum page holds every request of the forum check past the time limit.
forumsim::FaultSettings ForumPageUnanswered()
{
    forumsim::FaultSettings faults;
    faults.noAnswerShare = 1.0;
    // Well beyond the request timeouts of the tests that use this, 0.3 s and 0.2 s, so the client
    // gives up first.
    faults.holdMs = 3000;
    // Limited to the forum page, so the other endpoints go on answering and the timeout is met in
    // the forum check alone.
    faults.endpoints = {"web.forum"};
    return faults;
}

// The scan runs in the background because the fault has to be lifted while it waits between two
// tries.
TEST_F(ScanCliTest, ForumCheckThatTimesOutIsTriedAgainUntilTheServiceAnswers)
{
    m_sim->SetFaults(ForumPageUnanswered());
    std::unique_ptr<QProcess> scan =
        Start({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM, QStringLiteral("--passes"), QStringLiteral("1"),
               QStringLiteral("--confirm"), QStringLiteral("yes"), QStringLiteral("--request-timeout"),
               QStringLiteral("0.3s"), QStringLiteral("--retry-start"), QStringLiteral("1m")});
    // waitForReadyRead watches the current read channel, and the retry notice goes to standard
    // error. On the default channel the loop below would not be woken by it.
    scan->setReadChannel(QProcess::StandardError);
    QByteArray err;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!err.contains("trying again") && std::chrono::steady_clock::now() < limit &&
           scan->state() == QProcess::Running) {
        scan->waitForReadyRead(200);
        err += scan->readAllStandardError();
    }
    ASSERT_TRUE(err.contains("warning: 连接超时... (trying again in 1 s"))
        << err.constData() << scan->readAllStandardOutput().constData();
    // The service is back before the next try.
    m_sim->SetFaults({});
    // The fault is gone by now, so the next try succeeds and the single pass runs to its end. The
    // whole of standard output is read only after that.
    ASSERT_TRUE(scan->waitForFinished(60000));
    err += scan->readAllStandardError();
    const QByteArray out = scan->readAllStandardOutput();
    EXPECT_EQ(scan->exitCode(), 0) << err.constData();
    EXPECT_TRUE(out.contains("确认监控贴吧")) << out.constData();
    EXPECT_TRUE(out.contains("本轮扫描结束")) << out.constData();
}

// The fault is never lifted. With a retry period of 1 s there is at least one further try before
// the scan gives up, and with 0 the first timeout is final. Both end with the same error and exit
// code.
TEST_F(ScanCliTest, ForumCheckThatKeepsTimingOutEndsWithExitFive)
{
    m_sim->SetFaults(ForumPageUnanswered());
    const struct {
        const char* retryFor;
        bool triedAgain;
    } cases[] = {{"1s", true}, {"0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retryFor);
        const CliResult result = Scan(QStringLiteral("yes"), {},
                                      {QStringLiteral("--request-timeout"), QStringLiteral("0.2s"),
                                       QStringLiteral("--retry-start"), QString::fromLatin1(c.retryFor)});
        EXPECT_EQ(result.exitCode, 5) << result;
        EXPECT_TRUE(result.err.contains(QStringLiteral("error: 连接超时..."))) << result;
        EXPECT_EQ(result.err.contains(QStringLiteral("trying again")), c.triedAgain) << result;
    }
}

// The address is judged before it is used, so a wrong scheme shows up as an error in the settings
// with exit code 1 and not as a forum that cannot be found.
TEST_F(ScanCliTest, ServiceSettingThatIsNoBaseUrlIsRefusedBeforeAnyRequest)
{
    const QString service = Data() + QStringLiteral("/service.xml");
    QByteArray settings = ReadFile(service);
    // Makes sure that there is something to replace. If the file were laid out differently, the
    // replacement would change nothing and the scan would run with a valid address.
    ASSERT_TRUE(settings.contains("<WebHost>http://"));
    settings.replace("<WebHost>http://", "<WebHost>ftp://");
    ASSERT_TRUE(WriteFile(service, settings));
    // Clears what the set-up may have caused, because the test ends by expecting an empty journal.
    m_sim->ResetJournal();

    const CliResult result = Scan(QStringLiteral("yes"));
    EXPECT_EQ(result.exitCode, 1) << result;
    // The text is compared up to the colon because the simulator's port is not fixed here.
    EXPECT_TRUE(result.err.contains(QStringLiteral("WebHost \"ftp://127.0.0.1:"))) << result;
    EXPECT_TRUE(result.err.contains(QFileInfo(service).absoluteFilePath())) << result;
    EXPECT_FALSE(result.err.contains(QStringLiteral("贴吧不存在"))) << result;
    EXPECT_TRUE(m_sim->Journal().empty()) << "no request may go out with the cookie";
}

}  // namespace

// Here the signal arrives in the middle of an operation and not between passes. The plan bans
// first and deletes second, and the ban is left hanging so that the stop falls between the two
// steps.
TEST_F(ScanCliTest, SigintCutsTheOperationUnderWayShortBeforeItsNextStep)
{
    WritePlan(QStringLiteral("默认"), [](CPlan& plan) {
        *plan.m_scanInterval = 600;
        *plan.m_confirm = 0;
        *plan.m_banID = 1;
        *plan.m_banTrigCount = 1;
        *plan.m_delete = 1;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), KEYWORD, CKeywordParam::POST_CONTENT));
    });
    const uint64_t pid = AddSpamPost("违规词甲乙");
    // The ban, the operation's first step, never gets an answer.
    forumsim::FaultSettings faults;
    faults.noAnswerShare = 1;
    // One hour in milliseconds, 3,600,000, far longer than the 60 and 30 seconds the test waits.
    // The ban therefore cannot end by being answered.
    faults.holdMs = 60 * 60 * 1000;
    faults.endpoints = {"mod.ban"};
    m_sim->SetFaults(faults);
    // Reports whether the ban request has reached the simulator, which the journal shows although
    // no answer was given.
    const auto held = [this] {
        for (const forumsim::JournalEntry& entry : m_sim->Journal())
            if (entry.endpoint == "mod.ban")
                return true;
        return false;
    };

    std::unique_ptr<QProcess> scan = Start({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM,
                                            QStringLiteral("--confirm"), QStringLiteral("yes")});
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!held() && std::chrono::steady_clock::now() < limit && scan->state() == QProcess::Running)
        scan->waitForReadyRead(20);
    // The signal may only be sent once the ban is under way. Sent earlier, it would stop the scan
    // before the operation, and the missing deletion would prove nothing.
    ASSERT_TRUE(held()) << scan->readAllStandardError().constData();
    ::kill(pid_t(scan->processId()), SIGINT);
    // The stop has to break off the request that is still open. A scan that waited for its answer
    // would not be finished in this time.
    ASSERT_TRUE(scan->waitForFinished(30000));
    EXPECT_EQ(scan->exitCode(), 0);

    // Once stopped, the deletion that would have followed the ban is not sent.
    for (const forumsim::JournalEntry& entry : m_sim->Journal())
        EXPECT_NE(entry.endpoint, "mod.deletePost");
    EXPECT_FALSE(Deleted(pid));
    EXPECT_TRUE(scan->readAllStandardOutput().contains("-65536"));
}
