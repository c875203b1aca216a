// scan: the scan engine on the account in use, until stopped or done.

#include "Commands.h"
#include "Console.h"
#include "ConsoleLog.h"
#include "DataFolder.h"
#include "Demo.h"
#include "ExitCodes.h"
#include "PlanLoading.h"
#include "ScanOptions.h"
#include "ScanSession.h"
#include "StopSignals.h"

#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>
#include <base/Session.h>

#include <helper/HTTPHelper.h>

#include <QFileInfo>

#include <chrono>

namespace {

// How long a forum check that times out at start is tried again: long enough
// for a server's network to come up after a reboot.
constexpr std::chrono::minutes DEFAULT_RETRY_START{3};

int UsageError(CConsole& console, const QString& text)
{
    console.Error(text);
    return EXIT_USAGE;
}

// Goes from cheap to costly: all options are read first, so a usage error opens no folder and
// sends no request; then come the stop signals, the data folder, the account and the plan, and
// last the forum check and the scan itself.
int Scan(const ParsedCommand& command, CConsole& console)
{
    // Trimmed first, so a name of spaces alone counts as missing.
    const QString forum = command.Value(QStringLiteral("forum")).trimmed();
    if (forum.isEmpty())
        return UsageError(console, QStringLiteral("请输入贴吧名！ (--forum NAME)"));
    ScanRun run;
    run.page = command.Value(QStringLiteral("page"), QStringLiteral("1"));
    // Only tested here: run.page stays the text given, which is what StartScan receives.
    if (!ParsePositive(run.page))
        return UsageError(console, QStringLiteral("--page takes a page number from 1"));
    if (command.Has(QStringLiteral("passes")) && command.Has(QStringLiteral("for")))
        return UsageError(console, QStringLiteral("--passes and --for exclude each other"));
    if (command.Has(QStringLiteral("passes"))) {
        const std::optional<int> passes = ParsePositive(command.Value(QStringLiteral("passes")));
        if (!passes)
            return UsageError(console, QStringLiteral("--passes takes a number from 1"));
        run.passes = *passes;
    }
    // A duration of zero stands for no time limit in WaitForEnd, which is why ParseDuration,
    // refusing 0, reads this value.
    if (command.Has(QStringLiteral("for"))) {
        const auto duration = ParseDuration(command.Value(QStringLiteral("for")));
        if (!duration)
            return UsageError(console, QStringLiteral("--for takes a duration such as 90s, 30m, 8h or 2d"));
        run.duration = *duration;
    }
    std::chrono::milliseconds retryStart = DEFAULT_RETRY_START;
    if (command.Has(QStringLiteral("retry-start"))) {
        // Zero is allowed here: CheckForum then finds no time left after its first timeout and
        // gives up, so the forum is asked once.
        const auto duration = ParseDurationOrZero(command.Value(QStringLiteral("retry-start")));
        if (!duration)
            return UsageError(console, QStringLiteral("--retry-start takes a duration such as 30s or 5m, or 0"));
        retryStart = *duration;
    }
    if (command.Has(QStringLiteral("request-timeout"))) {
        const auto duration = ParseDuration(command.Value(QStringLiteral("request-timeout")));
        // Exactly 10m passes, 601s does not. The cap also keeps the count small enough for the int
        // below: 10 minutes are 600000 milliseconds.
        if (!duration || *duration > std::chrono::minutes(10))
            return UsageError(console, QStringLiteral("--request-timeout takes a duration up to 10m, such as 10s"));
        SetHTTPTimeLimit(int(duration->count()));
    }
    const std::optional<ConfirmMode> confirm = ParseConfirmMode(command.Value(QStringLiteral("confirm"), QStringLiteral("ask")));
    if (!confirm)
        return UsageError(console, QStringLiteral("--confirm takes ask, yes or no"));
    run.confirm = *confirm;
    const auto format = CConsoleLog::ParseFormat(command.Value(QStringLiteral("log"), QStringLiteral("text")));
    if (!format)
        return UsageError(console, QStringLiteral("--log takes text, html or jsonl"));
    // A relative path is resolved against the directory current at this point, before the data
    // folder is opened, so later steps use one fixed path.
    if (command.Has(QStringLiteral("save-log")))
        run.saveLogDir = QFileInfo(command.Value(QStringLiteral("save-log"))).absoluteFilePath();

    // Before any other thread exists, so that every thread leaves the signals to it.
    CScanSession session(console);
    // Declared after the session its callback refers to, so it is destroyed first; a stop is
    // heeded from here on, during the forum check as well as the scan.
    CStopSignals stopSignals([&session] { session.RequestStop(); });

    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, true); opened != EXIT_OK)
        return opened;
    const QString account = CurrentUserName();
    if (account == NULL_USER_NAME) {
        console.Error(QStringLiteral("no account is in use: add one with korvane-cli account add NAME"));
        return EXIT_ACCOUNT;
    }
    // Ends the command before the forum check, which needs the login, so that the message can name
    // the real cause.
    if (g_cookieConfig.m_cookie.Unopenable()) {
        console.Error(QStringLiteral("the cookie of \"") + account +
                      QStringLiteral("\" was sealed by another user or machine and cannot be opened here: "
                                     "add the account again with korvane-cli account add ") + account);
        return EXIT_ACCOUNT;
    }
    // The account's plan is asked for only now that the folder is open. The name chosen is kept in
    // run, as SaveOnDestroy receives it at the end of the scan.
    run.planName = command.Value(QStringLiteral("plan"), CurrentPlanName());
    if (const int loaded = LoadPlanFile(run.planName, g_plan, console); loaded != EXIT_OK)
        return loaded;
    // Run makes the same test, but only after the forum check; here an empty list ends the command
    // before the forum is asked.
    if (g_plan.m_illegalRules->empty()) {
        console.Error(QStringLiteral("至少设置一个违规规则！ (plan \"") + run.planName + QStringLiteral("\")"));
        return EXIT_PLAN;
    }

    CConsoleLog log(console, *format, run.saveLogDir);
    // In use before SetForum, which already writes a log line; being declared after log, it is
    // released before log is destroyed.
    CLogInUse logInUse(log);
    if (const int set = session.SetForum(forum, retryStart); set != EXIT_OK)
        return set;
    // A stop during the check may still come with the forum set; the command then ends as a normal
    // stop and no scan starts.
    if (session.StopRequested())
        return EXIT_OK;
    return session.Run(run, log);
}

}  // namespace

// The help states defaults as plain text: a change to DEFAULT_RETRY_START must be repeated in the
// description and in the retry-start entry, and the defaults passed to Value in Scan likewise. The
// two zeros say that the command takes no arguments beyond its options.
std::vector<Command> ScanCommands()
{
    return {
        {{QStringLiteral("scan"), QString(), QStringLiteral("scan and moderate a forum"),
          QStringLiteral("Sets the forum with the account in use and scans it with the plan, pass after pass,\n"
                         "until the passes or the time are done or Ctrl-C (or SIGTERM, SIGHUP) stops it. A stop lets\n"
                         "no further operation start, waits for the requests under way and saves the\n"
                         "account's files, the settings and the plan; so does the normal end, after the\n"
                         "operations already queued are done. A forum check at start that times out is tried\n"
                         "again, waiting longer each time, for up to --retry-start (default 3m) before the scan\n"
                         "gives up with exit code 5."),
          {{QStringLiteral("forum"), QStringLiteral("NAME"), QStringLiteral("the forum to watch (required)")},
           {QStringLiteral("plan"), QStringLiteral("P"), QStringLiteral("the plan (default: the account's plan)")},
           {QStringLiteral("page"), QStringLiteral("N"), QStringLiteral("the thread-list page to scan (default 1)")},
           {QStringLiteral("passes"), QStringLiteral("N"), QStringLiteral("stop after N passes")},
           {QStringLiteral("for"), QStringLiteral("DURATION"), QStringLiteral("stop after DURATION (90s, 30m, 8h, 2d)")},
           {QStringLiteral("retry-start"), QStringLiteral("DURATION"),
            QStringLiteral("try a forum check that times out again for DURATION (default 3m; 0: never)")},
           {QStringLiteral("request-timeout"), QStringLiteral("DURATION"),
            QStringLiteral("time limit of each request to the service (default 10s)")},
           {QStringLiteral("confirm"), QStringLiteral("MODE"),
            QStringLiteral("ask (default: each on the terminal, y/n), yes or no to every confirmation")},
           {QStringLiteral("log"), QStringLiteral("FORMAT"), QStringLiteral("text (default), html or jsonl on standard output")},
           {QStringLiteral("save-log"), QStringLiteral("DIR"), QStringLiteral("save the log as HTML into DIR at the end")}},
          0, 0},
         Scan},
        DemoCommand(),
    };
}
