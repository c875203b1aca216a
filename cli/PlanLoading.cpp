/*
 * Checks that the plan exists before loading it into the caller's object, so a missing plan and an
 * unreadable one get different messages though they share an exit code.
 */
#include "PlanLoading.h"

#include "Console.h"
#include "ExitCodes.h"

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
