// history list | stats | replay | prune: what the account's moderation
// history keeps, asked from the terminal.

#include "Commands.h"
#include "Console.h"
#include "DataFolder.h"
#include "ExitCodes.h"
#include "HistoryOutput.h"
#include "HistorySpan.h"
#include "PlanLoading.h"
#include "ScanOptions.h"
#include "TerminalText.h"

#include <base/AppObjects.h>
#include <base/CurrentUser.h>
#include <base/HistoryRecording.h>
#include <base/Paths.h>
#include <base/Plan.h>

#include <history/HistoryDatabase.h>
#include <history/HistoryReplay.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <memory>
#include <mutex>

namespace {

// The options that several history commands share are defined once here. The handlers look them up
// through the same objects' names, so the table and the lookups cannot drift apart.
const OptionSpec FORUM_OPTION{QStringLiteral("forum"), QStringLiteral("NAME"),
                              QStringLiteral("the forum (default: the one the account last set; \"\" for every forum)")};
const OptionSpec SINCE_OPTION{QStringLiteral("since"), QStringLiteral("DATE"),
                              QStringLiteral("from DATE (2026-12-01, \"2026-12-01 08:30\") or a time ago (7d, 12h)")};
const OptionSpec UNTIL_OPTION{QStringLiteral("until"), QStringLiteral("DATE"),
                              QStringLiteral("up to DATE (a day alone: its end)")};
const OptionSpec JSON_OPTION{QStringLiteral("json"), QString(), QStringLiteral("JSON for scripts")};

// Prints the message and returns the exit code, so that a handler can refuse its arguments in one
// return statement.
int UsageError(CConsole& console, const QString& text)
{
    console.Error(text);
    return EXIT_USAGE;
}

// The account's history as a command reads it; null with the exit code
// set when there is none to read, or none in use.
struct OpenedHistory {
    // Null together with EXIT_OK means that the account has no history file yet. Callers must
    // therefore check the code first and then still test the pointer before using it.
    std::unique_ptr<CHistoryDatabase> database;
    // An end of the span whose option was not given stays unset.
    HistorySpan span;
    int code = EXIT_OK;
};

// Does the steps that list, stats and replay share: open the data folder, read the time span,
// check the account, then open the database. The first failure sets the code and returns. As the
// dates are read before the account is checked, a malformed date gives EXIT_USAGE even when no
// account is in use.
OpenedHistory OpenHistory(const ParsedCommand& command, CConsole& console)
{
    OpenedHistory opened;
    // Comes first because the account, the history path and the configured forum are read further
    // down.
    if ((opened.code = OpenDataFolder(command, console, FolderUse::READ, false)) != EXIT_OK)
        return opened;
    // Read once, so that relative times in both options count back from the same moment.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    // Both options run through the same parsing and differ in how a bare day is read: --since
    // 2026-12-01 means the start of that day, --until 2026-12-01 its end, so giving the same day
    // to both covers the whole of it.
    for (const auto& [option, endOfDay, target] :
         {std::tuple{&SINCE_OPTION, false, &opened.span.since}, std::tuple{&UNTIL_OPTION, true, &opened.span.until}}) {
        if (!command.Has(option->name))
            continue;
        *target = ParseHistoryTime(command.Value(option->name), endOfDay, now);
        // An unreadable date ends the command instead of being dropped, since an ignored bound
        // would silently widen the answer.
        if (!*target) {
            opened.code = UsageError(console, QStringLiteral("--") + option->name +
                                                  QStringLiteral(" takes a date such as 2026-12-01 or a time ago such as 7d"));
            return opened;
        }
    }
    if (CurrentUserName() == NULL_USER_NAME) {
        console.Error(QStringLiteral("no account is in use: add one with korvane-cli account add NAME"));
        opened.code = EXIT_ACCOUNT;
        return opened;
    }
    const QString path = CurrentHistoryPath();
    if (!QFileInfo::exists(path)) {
        // Nothing was recorded yet: the answers are empty, and no file is made for them.
        console.Err(QStringLiteral("no history kept yet (") + path + QLatin1Char(')'));
        // The code is still EXIT_OK here, so the callers go on with empty results and the command
        // succeeds.
        return opened;
    }
    // Without --forum, the forum set in the account's configuration is used.
    const QString forum = command.Value(FORUM_OPTION.name, *g_userConfig.m_forumName);
    CHistoryDatabase::OpenReport report;
    // Opening can succeed and still have something to report: a damaged file is moved aside and a
    // new one started. That is why the warning is separate from the test for null, and why the
    // answers after such a warning come from a fresh database.
    opened.database = CHistoryDatabase::Open(path, forum, &report);
    if (!report.damagedCopy.isEmpty())
        console.Warning(QStringLiteral("the history was damaged and was moved to ") + report.damagedCopy +
                        QStringLiteral("; a new one was started"));
    if (!opened.database) {
        console.Error(report.error);
        opened.code = EXIT_FAILED;
    }
    return opened;
}

void Print(CConsole& console, const QStringList& lines)
{
    for (const QString& line : lines)
        console.Out(line);
}

// Checks its own options before opening anything, so that a mistyped action or limit is reported
// without touching the data folder. The time bounds are added afterwards, because OpenHistory is
// what parses them.
int List(const ParsedCommand& command, CConsole& console)
{
    HistoryFilter filter;
    if (command.Has(QStringLiteral("action"))) {
        filter.action = ParseHistoryAction(command.Value(QStringLiteral("action")));
        if (!filter.action)
            return UsageError(console, QStringLiteral("--action takes delete, ban, blacklist or ignored"));
    }
    if (command.Has(QStringLiteral("limit"))) {
        // Zero, negative numbers and text are refused alike. When the option is absent, the
        // filter's default limit stays in force.
        const std::optional<int> limit = ParsePositive(command.Value(QStringLiteral("limit")));
        if (!limit)
            return UsageError(console, QStringLiteral("--limit takes a number from 1"));
        filter.limit = *limit;
    }
    filter.rule = command.Value(QStringLiteral("rule"));
    filter.author = command.Value(QStringLiteral("author"));
    const OpenedHistory history = OpenHistory(command, console);
    if (history.code != EXIT_OK)
        return history.code;
    filter.since = history.span.since;
    filter.until = history.span.until;
    // Without a database the list is empty. Both formatters make their lines entry by entry, so
    // nothing is printed and the exit code is still EXIT_OK.
    const std::vector<HistoryEntry> entries = history.database ? history.database->List(filter) : std::vector<HistoryEntry>();
    Print(console, command.Has(JSON_OPTION.name) ? HistoryListJson(entries) : HistoryListText(entries, console.Colours()));
    return EXIT_OK;
}

// The only options it reads are those OpenHistory handles and --json. A missing database is
// answered with a default HistoryStats, so scripts still get a complete JSON object rather than no
// output.
int Stats(const ParsedCommand& command, CConsole& console)
{
    const OpenedHistory history = OpenHistory(command, console);
    if (history.code != EXIT_OK)
        return history.code;
    const HistoryStats stats =
        history.database ? history.database->Stats(history.span.since, history.span.until) : HistoryStats();
    if (command.Has(JSON_OPTION.name))
        console.Out(HistoryStatsJson(stats));
    else
        Print(console, HistoryStatsText(stats));
    return EXIT_OK;
}

// Opens the history, loads the plan, hands its rules to ReplayHistory and prints the comparison.
// The plan is a local object that is not saved, and the items are judged from the stored history,
// so a replay leaves both the plan file and the forum alone.
int Replay(const ParsedCommand& command, CConsole& console)
{
    const QString planName = command.Value(QStringLiteral("plan"));
    // Tested before the history is opened, as there is nothing to judge with when the name is
    // empty.
    if (planName.isEmpty())
        return UsageError(console, QStringLiteral("--plan P names the plan to judge the history with"));
    const OpenedHistory history = OpenHistory(command, console);
    if (history.code != EXIT_OK)
        return history.code;
    CPlan plan;
    // LoadPlanFile's own exit code is passed on, so that the shell can tell a bad plan from a bad
    // history.
    if (const int loaded = LoadPlanFile(planName, plan, console); loaded != EXIT_OK)
        return loaded;
    // Warns about rules that are switched off in the plan, since those would otherwise be missing
    // from the comparison without a word.
    ReportSwitchedOffRules(plan, Severity::WARNING, console);
    HistoryReplayRules rules;
    {
        // The lock covers just the taking of the rules. The judging below may run long over a
        // large history and works from the rules object without holding it.
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        rules.trustedRules = *plan.m_trustedRules;
        rules.illegalRules = *plan.m_illegalRules;
        rules.trustedThreads = *plan.m_trustedThreads;
    }
    // Stays at its defaults when there is no database, and the report is still printed from it.
    HistoryReplayResult result;
    if (history.database) {
        // The last argument is a progress callback that updates the status line with the number of
        // items judged so far.
        result = ReplayHistory(*history.database, rules, history.span.since, history.span.until, nullptr,
                               [&console](int64_t done) {
                                   console.SetStatus(QStringLiteral("judging %1 items").arg(done), false);
                               });
        // Clears the progress text before the report is printed, so that the last "judging" line
        // does not linger beside it.
        console.SetStatus(QString(), false);
    }
    if (command.Has(JSON_OPTION.name))
        console.Out(HistoryReplayJson(result, planName));
    else
        Print(console, HistoryReplayText(result, planName, console.Colours()));
    return EXIT_OK;
}

// Counts in units of 1 << 20 bytes with one decimal: 1572864 bytes gives "1.5 MB".
QString Megabytes(int64_t bytes)
{
    return QString::number(double(bytes) / double(1 << 20), 'f', 1) + QStringLiteral(" MB");
}

// What a pruning that stopped short did and did not do.
QString PruneFailure(const HistoryPruneResult& pruned, bool all)
{
    // The advice repeats the form of the command that was run. Suggesting the plain form after a
    // failed --all would leave newer items in place.
    const QString again = all ? QStringLiteral("korvane-cli history prune --all") : QStringLiteral("korvane-cli history prune");
    const QString why = QStringLiteral(" (") + pruned.error + QLatin1Char(')');
    const QString removed = QStringLiteral("%1 items removed, but ").arg(pruned.itemsRemoved);
    // The steps fail with different results, so each message says what state the file is in. After
    // REMOVE nothing has changed, which is why that case does not use the "items removed" opening;
    // after the other two the items are already gone from the history.
    switch (pruned.failed) {
    case HistoryPruneStep::REMOVE:
        return QStringLiteral("nothing was removed: the history could not be changed") + why +
               (pruned.busy ? QStringLiteral("; a scan or the desktop program is writing to it, run ") + again +
                                  QStringLiteral(" again once it is done")
                            : QString());
    // What is left over matters differently here. With --all the point is that no text remains, so
    // the free pages are mentioned; in an ordinary pruning just the space was not regained.
    case HistoryPruneStep::REWRITE:
        return removed +
               (all ? QStringLiteral("the file could not be rewritten") + why +
                          QStringLiteral(": their text may remain in its free pages; run ") + again + QStringLiteral(" again")
                    : QStringLiteral("their space could not be given back to the file system") + why);
    // The removal is recorded in the write-ahead log but not yet carried into the main file. A
    // program that is still reading can hold this step up, hence the hint when busy is set.
    case HistoryPruneStep::CHECKPOINT:
        return removed + QStringLiteral("the change could not be written from the write-ahead log into the file") + why +
               (pruned.busy ? QStringLiteral(": another program (the 统计 window, a history command, a scan) is reading the history")
                            : QString()) +
               (all ? QStringLiteral("; the file still holds the removed text until ") + again +
                          QStringLiteral(" runs again and completes")
                    : QStringLiteral("; the file keeps its size until the next pruning completes"));
    // Prune calls this function just for a failed step, so the empty text is not shown.
    case HistoryPruneStep::NONE:
        break;
    }
    return QString();
}

// Does its own opening rather than using OpenHistory, because it takes no time span and no forum.
// It removes either everything or what exceeds the configured retention, then reports the count
// and the file sizes before and after.
int Prune(const ParsedCommand& command, CConsole& console)
{
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    if (CurrentUserName() == NULL_USER_NAME) {
        console.Error(QStringLiteral("no account is in use: add one with korvane-cli account add NAME"));
        return EXIT_ACCOUNT;
    }
    const QString path = CurrentHistoryPath();
    // Opening would create the file, so a history that does not exist is reported as such and
    // counts as success: there is nothing to remove.
    if (!QFileInfo::exists(path)) {
        console.Out(QStringLiteral("no history kept yet (") + path + QLatin1Char(')'));
        return EXIT_OK;
    }
    CHistoryDatabase::OpenReport report;
    // No forum is named here, unlike in OpenHistory, where the account's configured forum is the
    // default. Pruning concerns the whole file.
    const std::unique_ptr<CHistoryDatabase> database = CHistoryDatabase::Open(path, QString(), &report);
    if (!database) {
        console.Error(report.error);
        return EXIT_FAILED;
    }
    if (!report.damagedCopy.isEmpty())
        console.Warning(QStringLiteral("the history was damaged and was moved to ") + report.damagedCopy);
    const bool all = command.Has(QStringLiteral("all"));
    const HistoryRetention retention = ConfiguredHistoryRetention();
    // The retention is applied in the ordinary case alone; PruneAll takes no limits.
    const HistoryPruneResult pruned =
        all ? database->PruneAll() : database->Prune(retention, QDateTime::currentSecsSinceEpoch());
    if (pruned.failed != HistoryPruneStep::NONE) {
        console.Error(PruneFailure(pruned, all));
        return EXIT_FAILED;
    }
    // The inner text has its own %1 and %2 filled in before it becomes the outer %2, so the two
    // sets of places do not mix. A limit of 524288000 bytes shifted right by 20 shows as 500 MB.
    console.Out(QStringLiteral("%1 items removed%2; %3 → %4")
                    .arg(pruned.itemsRemoved)
                    .arg(all ? QStringLiteral(" (all)")
                             : QStringLiteral(" (kept: %1 days, %2 MB)")
                                   .arg(retention.days)
                                   .arg(retention.maxBytes >> 20))
                    .arg(Megabytes(pruned.bytesBefore), Megabytes(pruned.bytesAfter)));
    return EXIT_OK;
}

}  // namespace

// Pairs each command's description and options with the handler that runs it. The handlers read
// "rule", "author", "action", "limit", "plan" and "all" by spelling the names again, so renaming
// one here means changing its handler as well.
std::vector<Command> HistoryCommands()
{
    return {
        {{QStringLiteral("history list"), QString(), QStringLiteral("what was done to which items, when and why"),
          QStringLiteral("Lists the items the rules caught, newest first: when, the rule, what was done\n"
                         "(confirmed, ignored, delete, ban, blacklist; failed requests marked), the item,\n"
                         "its author, the matched text and the item's link."),
          {FORUM_OPTION, SINCE_OPTION, UNTIL_OPTION,
           {QStringLiteral("rule"), QStringLiteral("NAME"), QStringLiteral("only what this rule caught")},
           {QStringLiteral("author"), QStringLiteral("NAME"), QStringLiteral("only this author (user or display name)")},
           {QStringLiteral("action"), QStringLiteral("ACTION"),
            QStringLiteral("only items with this done: delete, ban, blacklist or ignored")},
           {QStringLiteral("limit"), QStringLiteral("N"), QStringLiteral("the newest N only")},
           JSON_OPTION},
          0, 0},
         List},
        {{QStringLiteral("history stats"), QString(), QStringLiteral("per rule: hits, confirmations, operations; per day"),
          QStringLiteral("Counts per rule the items it caught, those it always sent to confirmation, those\n"
                         "the moderator confirmed and declined, the deletions, bans and blacklistings that\n"
                         "succeeded and the requests that failed; then the hits of each rule per day.\n"
                         "A rule whose hits were declined one time in five or more is marked."),
          {FORUM_OPTION, SINCE_OPTION, UNTIL_OPTION, JSON_OPTION},
          0, 0},
         Stats},
        {{QStringLiteral("history replay"), QString(), QStringLiteral("what another plan would have made of the history"),
          QStringLiteral("Judges every stored item again with the plan's rules, trusted rules first, as a\n"
                         "scan judges, and shows what would change: items newly flagged, items no longer\n"
                         "flagged, items caught by a different rule, and each rule's hits before and after.\n"
                         "Nothing is done to any item and the plan is not changed."),
          {{QStringLiteral("plan"), QStringLiteral("P"), QStringLiteral("the plan to judge with (required)")},
           FORUM_OPTION, SINCE_OPTION, UNTIL_OPTION, JSON_OPTION},
          0, 0},
         Replay},
        {{QStringLiteral("history prune"), QString(), QStringLiteral("remove old history now, or all of it"),
          QStringLiteral("Removes the items older than the global setting HistoryDays (default 30) and the\n"
                         "oldest beyond HistoryMegabytes (default 500), as every scan does at its start and\n"
                         "each day; with --all, empties the account's history of every forum."),
          {{QStringLiteral("all"), QString(), QStringLiteral("remove everything")}},
          0, 0},
         Prune},
    };
}
