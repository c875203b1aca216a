/*
 * Judges a forum's threads by a plan's rules and prints each catch with its rule and an excerpt,
 * then the totals. The options are checked first, so a usage error returns before the data folder
 * is opened. The plan is loaded next, because the reader, the rules and the thread count all come
 * from g_plan.
 */
#include "TestRulesOnForum.h"

#include "CommandLine.h"
#include "Console.h"
#include "DataFolder.h"
#include "ExitCodes.h"
#include "ItemText.h"
#include "PlanLoading.h"
#include "TerminalText.h"

#include <base/AppObjects.h>
#include <base/Session.h>

#include <core/RuleDryRun.h>

#include <forumlink/TiebaClawerProxy.h>

#include <algorithm>
#include <atomic>
#include <mutex>

int TestRulesOnForum(const ParsedCommand& command, CConsole& console)
{
    const QString forum = command.Value(QStringLiteral("forum")).trimmed();
    if (forum.isEmpty()) {
        console.Error(QStringLiteral("--forum needs the name of a forum"));
        return EXIT_USAGE;
    }
    // Starts true because toInt sets it only when --pages is given. "abc" then fails on number and
    // "0" on pages < 1.
    bool number = true;
    const int pages = command.Has(QStringLiteral("pages")) ? command.Value(QStringLiteral("pages")).toInt(&number) : 1;
    if (!number || pages < 1) {
        console.Error(QStringLiteral("--pages needs a whole number of 1 or more"));
        return EXIT_USAGE;
    }
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, true); opened != EXIT_OK)
        return opened;
    if (const int loaded = LoadPlanToJudgeWith(command.Value(QStringLiteral("plan"), CurrentPlanName()), console);
        loaded != EXIT_OK)
        return loaded;
    // The reader the plan scans with.
    TiebaClawerProxy::GetInstance().m_interface =
        *g_plan.m_clawerInterface != 0 ? TiebaClawerProxy::CLIENT_INTERFACE : TiebaClawerProxy::WEB_INTERFACE;

    const CRuleDryRun dryRun(*g_plan.m_trustedRules, *g_plan.m_illegalRules);
    // Keeps status updates from overlapping if progress is reported from several threads at once.
    std::mutex statusLock;
    const std::atomic<bool> never{false};
    // The plan's thread count is held to 1 to 16: a plan with 0 reads with 1, one with 40 reads
    // with 16.
    const DryRunResult result = dryRun.Run(
        TiebaClawerProxy::GetInstance(), forum, QString(), pages, std::clamp(*g_plan.m_threadCount, 1, 16),
        [&](int done, int total) {
            std::lock_guard<std::mutex> lock(statusLock);
            console.SetStatus(QStringLiteral("reading threads %1/%2").arg(done).arg(total), false);
        },
        never);
    console.SetStatus(QString(), false);
    if (!result.listRead) {
        console.Error(QStringLiteral("the thread list of \"") + TerminalSafe(forum) + QStringLiteral("\" could not be read"));
        return EXIT_FAILED;
    }

    const bool colours = console.Colours();
    for (const DryRunCatch& caught : result.catches) {
        console.Out(ItemLabel(*caught.item) + QStringLiteral(": 触发违规规则 ") + TerminalSafe(caught.ruleName) +
                    (caught.forceToConfirm ? QStringLiteral(" (always confirmed)") : QString()));
        // pos and length count into ConfirmText of the item, so the excerpt must be cut from that
        // same text.
        console.Out(QStringLiteral("    at %1+%2: ").arg(caught.pos).arg(caught.length) +
                    MatchExcerpt(DryRunCatch::ConfirmText(*caught.item), caught.pos, caught.length, colours));
    }
    // Unread threads only warn, and neither they nor any catches change the exit code. Past the
    // option checks and loading, only an unreadable thread list makes the command fail.
    if (result.unreadThreads > 0)
        console.Warning(QStringLiteral("%1 threads could not be read").arg(result.unreadThreads));
    console.Out(QStringLiteral("%1 threads, %2 items judged, %3 illegal")
                    .arg(result.threads)
                    .arg(result.judged)
                    .arg(result.catches.size()));
    return EXIT_OK;
}
