// demo: forumsim in this process with a seeded forum and spam traffic, a
// fresh data folder with a logged-in account and a plan, a few scan passes
// answering every confirmation yes, and a summary against forumsim's ground
// truth.

#include "Console.h"
#include "ConsoleLog.h"
#include "DataFolder.h"
#include "Demo.h"
#include "DemoTally.h"
#include "ExitCodes.h"
#include "PlanLoading.h"
#include "ScanOptions.h"
#include "ScanSession.h"
#include "StopSignals.h"

#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/HistoryRecording.h>

#include <demo/DemoSetup.h>

#include <forumsim/Simulator.h>

#include <QFileInfo>

#include <optional>

namespace {

// The values used when an option is not given. DemoCommand's help text repeats the defaults 4, 42
// and 40, so both places change together; trafficPerMinute has no option.
struct DemoSettings {
    int passes = 4;
    int seed = 42;
    int threads = 40;
    int trafficPerMinute = 150;
};

// Gives the fallback when the option is absent; nullopt means that the error has already been
// shown, so the caller only has to return.
std::optional<int> PositiveOption(const ParsedCommand& command, const QString& name, int fallback, CConsole& console)
{
    if (!command.Has(name))
        return fallback;
    const std::optional<int> value = ParsePositive(command.Value(name));
    if (!value)
        console.Error(QStringLiteral("--") + name + QStringLiteral(" takes a number from 1"));
    return value;
}

// What the history kept of the demo, and how to look at it when the folder stays.
void PrintHistory(const QString& keptFolder, CConsole& console)
{
    // A history that cannot be opened just leaves this part out; it does not change the demo's
    // exit code.
    const std::unique_ptr<CHistoryDatabase> history =
        CHistoryDatabase::Open(CurrentHistoryPath(), *g_userConfig.m_forumName, nullptr);
    if (!history)
        return;
    const HistoryStats stats = history->Stats(std::nullopt, std::nullopt);
    int64_t hits = 0;
    for (const HistoryRuleStats& rule : stats.rules)
        hits += rule.hits;
    console.Out(QStringLiteral("history:          %1 items judged, %2 caught, kept in %3")
                    .arg(stats.judged)
                    .arg(hits)
                    .arg(history->Path()));
    // An empty keptFolder stands for a temporary folder, where the suggested command would find
    // nothing after the demo ends.
    if (!keptFolder.isEmpty())
        console.Out(QStringLiteral("                  korvane-cli history stats --data-dir %1 (and history list, "
                                   "history replay --plan P)")
                        .arg(keptFolder));
}

// Where the demo's set-up failed, in korvane-cli's words.
QString Describe(const DemoFailure& failure)
{
    // There is no default case: the kind that breaks out is worded by the last return, and the
    // compiler can point at a kind added later but not handled.
    switch (failure.kind) {
    case DemoFailure::TEMPORARY_FOLDER:
        return QStringLiteral("cannot make a temporary data folder");
    case DemoFailure::FOLDER_NOT_EMPTY:
        return QStringLiteral("the demo needs a new or empty data folder, and \"") + failure.detail +
               QStringLiteral("\" is not empty");
    case DemoFailure::FOLDER_IN_USE:
        return QStringLiteral("another demo runs in \"") + failure.detail + QLatin1Char('"');
    case DemoFailure::FOLDER_NOT_MADE:
        return QStringLiteral("cannot make the data folder \"") + failure.detail + QLatin1Char('"');
    case DemoFailure::SIMULATOR:
        return QStringLiteral("forumsim did not start: ") + failure.detail;
    case DemoFailure::LOGIN:
        return QStringLiteral("forumsim did not accept the demo account's login (获取用户名失败！)");
    case DemoFailure::ACCOUNT_NOT_SAVED:
        return QStringLiteral("保存账号失败！");
    case DemoFailure::PLAN_NOT_WRITTEN:
        break;
    }
    return QStringLiteral("cannot write ") + failure.detail;
}

// The account the demo set up becomes the current one, on its plan.
int UseAccount(CDemoSetup& setup, CConsole& console)
{
    DemoFailure failure;
    const std::optional<DemoAccount> account = setup.PrepareAccount(failure);
    if (!account) {
        console.Error(Describe(failure));
        // A refused login has an exit code of its own, so that a script can tell it from a set-up
        // that failed.
        return failure.kind == DemoFailure::LOGIN ? EXIT_ACCOUNT : EXIT_FAILED;
    }
    // The account becomes current first, then its configuration names the plan, and last the plan
    // is loaded into g_plan. The log made later in Demo reads that plan, so this function has to
    // finish before it.
    if (!SetCurrentUser(account->userName, true)) {
        console.Error(QStringLiteral("保存账号失败！"));
        return EXIT_FAILED;
    }
    *g_userConfig.m_plan = CDemoSetup::PLAN_NAME;
    console.Out(QStringLiteral("account \"") + account->userName + QStringLiteral("\" logged in, plan \"") +
                CDemoSetup::PLAN_NAME + QStringLiteral("\" with %1 illegal rules").arg(account->illegalRules));
    return LoadPlanFile(CDemoSetup::PLAN_NAME, g_plan, console);
}

// Runs the whole demo in one call, each step resting on the one before: check the options, start
// the simulator, enter the data folder, use the account and its plan, set the forum, scan, then
// compare. A step that fails ends the demo with its exit code, and the destructors of the locals
// undo what was started.
int Demo(const ParsedCommand& command, CConsole& console)
{
    DemoSettings settings;
    const auto passes = PositiveOption(command, QStringLiteral("passes"), settings.passes, console);
    const auto seed = PositiveOption(command, QStringLiteral("seed"), settings.seed, console);
    const auto threads = PositiveOption(command, QStringLiteral("threads"), settings.threads, console);
    // Tested only after all three options were read, so that one run reports every bad value.
    if (!passes || !seed || !threads)
        return EXIT_USAGE;
    // One list page holds 50 threads: the demo's forum, new threads included, fits on it.
    if (*threads > 45) {
        console.Error(QStringLiteral("--threads takes at most 45"));
        return EXIT_USAGE;
    }
    settings.passes = *passes;
    settings.seed = *seed;
    settings.threads = *threads;

    // The session is declared before stopSignals because the handler holds a reference to it:
    // locals are destroyed in reverse order, so the handler goes first. Both exist before the
    // set-up, so a stop signal during it reaches the session too.
    CScanSession session(console);
    CStopSignals stopSignals([&session] { session.RequestStop(); });

    // Made absolute now, because OpenDataFolder changes the working directory and a relative path
    // would then name another place. An empty string asks for a temporary folder.
    const QString wanted =
        command.Has(DATA_DIR_OPTION.name) ? QFileInfo(command.Value(DATA_DIR_OPTION.name)).absoluteFilePath() : QString();
    // Spam comes while the passes run, not before.
    CDemoSetup setup(DemoOptions{.seed = uint64_t(settings.seed), .threads = settings.threads});
    DemoFailure failure;
    const std::optional<QString> folder = setup.Start(wanted, failure);
    if (!folder) {
        console.Error(Describe(failure));
        return EXIT_FAILED;
    }
    // A reference into setup, which is declared before the log, the tally and the run and so
    // outlives them.
    forumsim::Simulator& sim = setup.Sim();
    // The last arg call fills %3, %4 and %5 together, so a percent sign with a digit in the
    // address or the folder is not taken for a placeholder.
    console.Out(QStringLiteral("forumsim serves %1 (%2 threads) at %3; data folder %4%5")
                    .arg(CDemoSetup::FORUM_NAME)
                    .arg(settings.threads)
                    .arg(QString::fromStdString(sim.BaseUrl()), *folder,
                         setup.IsTemporary() ? QStringLiteral(" (removed at the end)") : QString()));

    // needsService is true, so the demo stops here if the service settings cannot be read, before
    // any login.
    if (const int opened = OpenDataFolder(*folder, console, FolderUse::WRITE, true); opened != EXIT_OK)
        return opened;
    if (const int used = UseAccount(setup, console); used != EXIT_OK)
        return used;

    CDemoTally tally;
    // Made after UseAccount, since the constructor reads from g_plan whether the log is saved.
    CConsoleLog log(console, CConsoleLog::TEXT);
    // Declared after log, so the core's pointer is cleared before the log is destroyed.
    CLogInUse logInUse(log);
    if (const int set = session.SetForum(CDemoSetup::FORUM_NAME); set != EXIT_OK)
        return set;

    ScanRun run;
    run.passes = settings.passes;
    run.confirm = ConfirmMode::YES;
    run.planName = CDemoSetup::PLAN_NAME;
    // Spam keeps coming while the scan runs; the last pass sees the forum at rest.
    run.onPassStart = [&sim, &settings](int pass) {
        // With the default of four passes, passes 1 to 3 run with 150 a minute and pass 4 with 0.
        // With --passes 1 the only pass is also the last, so no traffic is switched on.
        sim.SetTraffic(pass < settings.passes ? settings.trafficPerMinute : 0.0);
    };
    const int code = session.Run(run, log);
    // Also reached when the run ended early; the forum must not change any more while it is
    // compared below.
    sim.SetTraffic(0.0);
    // A run that failed or was stopped gets no summary: its passes are incomplete, and the
    // comparison would report differences that say nothing about the scan.
    if (code != EXIT_OK || session.StopRequested())
        return code;

    const CDemoTally::Summary summary = tally.Summarize(sim);
    CDemoTally::Print(summary, console);
    // Only a folder that stays is passed on, so the hint about history commands appears only when
    // they can work.
    PrintHistory(setup.IsTemporary() ? QString() : *folder, console);
    // The comparison decides the exit code, so the demo can also serve as a check in a script: a
    // scan that ran to its end but disagrees with the simulator returns EXIT_FAILED.
    return summary.Agrees() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

Command DemoCommand()
{
    // The fields are given in the order of CommandSpec: name, arguments, brief, summary, options,
    // then the least and greatest number of arguments. With 0 and 0, ParseCommand refuses any
    // positional argument.
    return {{QStringLiteral("demo"), QString(), QStringLiteral("moderate forumsim, set up and summed up"),
             QStringLiteral("Starts forumsim in this process with a seeded forum and spam traffic, makes a fresh\n"
                            "data folder (a temporary one unless --data-dir names a new or empty folder) with a\n"
                            "logged-in account and a plan, scans a few passes answering every confirmation yes,\n"
                            "prints the log and ends with a summary against forumsim's ground truth."),
             {{QStringLiteral("passes"), QStringLiteral("N"), QStringLiteral("scan passes (default 4)")},
              {QStringLiteral("seed"), QStringLiteral("N"), QStringLiteral("forumsim's seed (default 42)")},
              {QStringLiteral("threads"), QStringLiteral("N"), QStringLiteral("threads of the seeded forum (default 40, at most 45)")}},
             0, 0},
            Demo};
}
