/*
 * Loads plan files for commands and puts what is wrong with them on the console. LoadPlanFile
 * checks that the plan exists before reading it, so a missing plan and an unreadable one get
 * different messages. LoadPlanToJudgeWith builds on it: it fills the shared g_plan, then warns
 * about missing or switched-off rules, which does not change its EXIT_OK.
 */
#include "PlanLoading.h"

#include "Console.h"
#include "ExitCodes.h"

#include <base/AppObjects.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>

int LoadPlanFile(const QString& name, CPlan& plan, CConsole& console)
{
    if (!PlanExists(name)) {
        console.Error(QStringLiteral("there is no plan \"") + name + QStringLiteral("\" (see: korvane-cli plan list)"));
        return EXIT_PLAN;
    }
    if (!plan.Load(PlanPath(name))) {
        console.Error(QStringLiteral("the plan \"") + name + QStringLiteral("\" cannot be read (") + PlanPath(name) +
                      QLatin1Char(')'));
        return EXIT_PLAN;
    }
    return EXIT_OK;
}

size_t ReportSwitchedOffRules(const QByteArray& list, const std::vector<SwitchedOffRule>& rules, Severity severity,
                              CConsole& console)
{
    for (const SwitchedOffRule& rule : rules) {
        // Name, pattern and error go into one arg call, which fills their places in a single step:
        // a pattern that itself contains "%5" is shown as it is.
        const QString text = QStringLiteral("%1 %2 \"%3\" is switched off: its pattern \"%4\" does not compile (%5)")
                                 .arg(QString::fromLatin1(list))
                                 .arg(rule.number)
                                 .arg(rule.name, rule.pattern, rule.error);
        if (severity == Severity::ERROR)
            console.Error(text);
        else
            console.Warning(text);
    }
    return rules.size();
}

size_t ReportSwitchedOffRules(const CKVNCoreConfig& plan, Severity severity, CConsole& console)
{
    // A command's plan is its own, read while no scan runs: no lock.
    return ReportSwitchedOffRules(plan.m_illegalRules.m_name, SwitchedOffRules(*plan.m_illegalRules), severity,
                                  console) +
           ReportSwitchedOffRules(plan.m_trustedRules.m_name, SwitchedOffRules(*plan.m_trustedRules), severity,
                                  console);
}

int LoadPlanToJudgeWith(const QString& name, CConsole& console)
{
    if (const int loaded = LoadPlanFile(name, g_plan, console); loaded != EXIT_OK)
        return loaded;
    // Only a warning here, where the scan command refuses such a plan with EXIT_PLAN.
    if (g_plan.m_illegalRules->empty())
        console.Warning(QStringLiteral("the plan \"") + name + QStringLiteral("\" has no illegal rules: nothing can match"));
    // Judged as a scan would judge, without them.
    ReportSwitchedOffRules(g_plan, Severity::WARNING, console);
    return EXIT_OK;
}
