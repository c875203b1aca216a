// plan list | show | import | export

#include "Commands.h"
#include "Console.h"
#include "DataFolder.h"
#include "ExitCodes.h"
#include "PlanLoading.h"

#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>
#include <base/RuleFiles.h>
#include <base/Session.h>

#include <helper/FileHelper.h>

#include <QFileInfo>
#include <QStringList>

namespace {

// The name is padded to 20 characters, so values line up: a name of 9 letters gets 11 blanks and
// then the separating one. A name longer than 20 is not cut; it only pushes its value to the
// right.
QString Row(const QByteArray& name, const QString& value)
{
    return QStringLiteral("  ") + QString::fromLatin1(name).leftJustified(20) + QLatin1Char(' ') + value;
}

template <class T>
QString Row(const COptionTBase<T>& option)
{
    // Strings are quoted so that an empty value or blanks at its ends can be seen. Every other
    // type goes through QString::number and so has to be numeric.
    if constexpr (std::is_same_v<T, QString>)
        return Row(option.m_name, QLatin1Char('"') + *option + QLatin1Char('"'));
    else
        return Row(option.m_name, QString::number(*option));
}

template <class Rule>
void PrintRules(CConsole& console, const QByteArray& name, const std::vector<Rule>& rules)
{
    console.Out(Row(name, QString::number(rules.size())));
    for (size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        QString line = QStringLiteral("    %1. ").arg(i + 1) + rule.m_name;
        // Compiled only for CIllegalRule, so the same template serves CRule without asking it for
        // these two members.
        if constexpr (std::is_same_v<Rule, CIllegalRule>) {
            line += QStringLiteral("  [ForceToConfirm %1, TrigCount %2]").arg(rule.m_forceToConfirm).arg(rule.m_trigCount);
        }
        // A switched-off rule is still listed with its conditions, so that its number matches its
        // place in the list and the broken pattern can be found.
        if (BrokenPattern(rule) != nullptr)
            line += QStringLiteral("  [switched off: a pattern does not compile]");
        console.Out(line);
        if (rule.m_conditions.empty())
            console.Out(QStringLiteral("         (no conditions: never matches)"));
        for (const auto& condition : rule.m_conditions)
            console.Out(QStringLiteral("         ") + condition->GetDescription());
    }
}

int List(const ParsedCommand& command, CConsole& console)
{
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    // Asked only once the data folder is open, as in Show, because the plan in use belongs to the
    // account of that folder.
    const QString current = CurrentPlanName();
    const QStringList plans = ListPlans();
    for (const QString& plan : plans)
        console.Out((plan == current ? QStringLiteral("* ") : QStringLiteral("  ")) + plan);
    // Goes to the error stream, so that a script reading the list gets no line that could pass for
    // a plan name. Having no plans is not a failure.
    if (plans.isEmpty())
        console.Err(QStringLiteral("no plans in ") + PLAN_DIR);
    return EXIT_OK;
}

int Show(const ParsedCommand& command, CConsole& console)
{
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    const QString name = command.Arguments().isEmpty() ? CurrentPlanName() : command.Argument(0);
    CPlan plan;
    if (const int loaded = LoadPlanFile(name, plan, console); loaded != EXIT_OK)
        return loaded;

    console.Out(QStringLiteral("plan \"") + name + QStringLiteral("\" (") + PlanPath(name) + QLatin1Char(')'));
    // A list of these pointers can hold only options whose value type is int. The ones printed
    // singly in between choose their own Row overload, and the order of the calls is the order on
    // the screen.
    for (const COptionTBase<int>* option :
         {&plan.m_scanInterval, &plan.m_onlyScanTitle, &plan.m_scanPageCount, &plan.m_briefLog, &plan.m_threadCount,
          &plan.m_clawerInterface, &plan.m_delete, &plan.m_banID, &plan.m_defriend})
        console.Out(Row(*option));
    console.Out(Row(plan.m_deleteInterval));
    console.Out(Row(plan.m_banDuration));
    console.Out(Row(plan.m_banReason));
    for (const COptionTBase<int>* option : {&plan.m_banTrigCount, &plan.m_defriendTrigCount, &plan.m_confirm,
                                            &plan.m_clientBanInterface, &plan.m_retryRefusedOperations,
                                            &plan.m_autoSaveLog})
        console.Out(Row(*option));
    PrintRules(console, plan.m_illegalRules.m_name, *plan.m_illegalRules);
    PrintRules(console, plan.m_trustedRules.m_name, *plan.m_trustedRules);
    // Copied into a QStringList because join needs one; the ids come out in the order the plan's
    // container yields them.
    const QStringList threads(plan.m_trustedThreads->begin(), plan.m_trustedThreads->end());
    console.Out(Row(plan.m_trustedThreads.m_name, threads.isEmpty() ? QStringLiteral("(none)") : threads.join(QStringLiteral(", "))));
    // Shown whole, so that the moderator sees what to correct; but a plan
    // whose rules are switched off is not a plan in order.
    return ReportSwitchedOffRules(plan, Severity::ERROR, console) == 0 ? EXIT_OK : EXIT_PLAN;
}

// A plan or rule list with rules that would be switched off is not taken:
// the moderator corrects the file and imports it again.
int RefuseSwitchedOffRules(size_t count, const QString& name, const QString& file, CConsole& console)
{
    // The count is worked out by ReportSwitchedOffRules in the caller's argument, so the broken
    // rules have been reported before this adds what became of the import.
    if (count == 0)
        return EXIT_OK;
    console.Error(QStringLiteral("nothing was imported into the plan \"") + name +
                  QStringLiteral("\": correct the patterns in \"") + file + QStringLiteral("\" and import it again"));
    return EXIT_PLAN;
}

int SavePlanFile(const QString& name, const CPlan& plan, CConsole& console)
{
    // The folder is created first, since a data folder may not have one for plans yet. If that
    // fails, saving is not tried, and both failures give the same message.
    if (!CreateDir(PLAN_DIR) || !plan.Save(PlanPath(name))) {
        console.Error(QStringLiteral("cannot write ") + PlanPath(name));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// The target must be an option of the very plan that is passed in: LoadPlanFile fills it through
// plan, the assignment changes it through target, and SavePlanFile writes the two as one object.
template <class Rule>
int ImportRuleList(const QString& name, const QString& file, COption<std::vector<Rule>>& target, CPlan& plan,
                   CConsole& console)
{
    CRuleListFile<Rule> list;
    if (!list.Load(file)) {
        console.Error(QStringLiteral("\"") + file +
                      QStringLiteral("\" is neither a plan (root Plan) nor a rule list (root RuleList)"));
        return EXIT_PLAN;
    }
    // Checked before the plan is loaded or written, so a refused list leaves the plan file as it
    // was.
    if (const int refused = RefuseSwitchedOffRules(
            ReportSwitchedOffRules(target.m_name, SwitchedOffRules(*list.m_rules), Severity::ERROR, console), name,
            file, console);
        refused != EXIT_OK)
        return refused;
    // An existing plan replaces the defaults the caller has set, which keeps its other options;
    // for a new name the defaults stay. This must come before the assignment below, or loading
    // would overwrite the imported rules.
    if (PlanExists(name)) {
        if (const int loaded = LoadPlanFile(name, plan, console); loaded != EXIT_OK)
            return loaded;
    }
    {
        // Held only for the assignment. The mutex is not recursive, so the block ends before the
        // plan is passed on to SavePlanFile.
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        *target = *list.m_rules;
    }
    if (const int saved = SavePlanFile(name, plan, console); saved != EXIT_OK)
        return saved;
    // The target's name and the plan's name are filled in by one call, so a plan name that itself
    // contains something like %3 is printed as it is and not taken for a placeholder.
    console.Out(QStringLiteral("%1 rules now in %2 of plan \"%3\"")
                    .arg(list.m_rules->size())
                    .arg(QString::fromLatin1(target.m_name), name));
    return EXIT_OK;
}

int Import(const ParsedCommand& command, CConsole& console)
{
    const QString name = command.Argument(0);
    // Made absolute before OpenDataFolder changes the working directory; the messages about an
    // unreadable file still show the path as it was typed.
    const QString file = QFileInfo(command.Argument(1)).absoluteFilePath();
    // The name becomes part of a path through PlanPath, so it is checked before the folder is
    // opened or anything is written.
    if (!IsSafeFileTitle(name)) {
        console.Error(QStringLiteral("\"") + name + QStringLiteral("\" cannot name a plan"));
        return EXIT_USAGE;
    }
    // Tested apart because a failed Load below is taken to mean "not a plan, try a rule list"; a
    // missing file would otherwise be reported as one of the wrong format.
    if (!QFileInfo(file).isFile()) {
        console.Error(QStringLiteral("cannot read \"") + command.Argument(1) + QLatin1Char('"'));
        return EXIT_FAILED;
    }
    if (const int opened = OpenDataFolder(command, console, FolderUse::WRITE, false); opened != EXIT_OK)
        return opened;

    CPlan plan;
    // The file's content decides what it is. A whole plan is saved under the name and replaces the
    // plan that had it, with none of the old options merged in.
    if (plan.Load(file)) {
        if (const int refused =
                RefuseSwitchedOffRules(ReportSwitchedOffRules(plan, Severity::ERROR, console), name, file, console);
            refused != EXIT_OK)
            return refused;
        if (const int saved = SavePlanFile(name, plan, console); saved != EXIT_OK)
            return saved;
        console.Out(QStringLiteral("plan \"") + name + QStringLiteral("\" imported"));
        return EXIT_OK;
    }
    // Clears whatever the failed Load may have left behind, and gives a plan that does not exist
    // yet its starting options.
    plan.UseDefault();
    if (command.Has(QStringLiteral("trusted-rules")))
        return ImportRuleList<CRule>(name, file, plan.m_trustedRules, plan, console);
    // The template argument has to fit the target: the illegal rules carry more than the trusted
    // ones, so each list is read with its own rule type.
    return ImportRuleList<CIllegalRule>(name, file, plan.m_illegalRules, plan, console);
}

int Export(const ParsedCommand& command, CConsole& console)
{
    const QString name = command.Argument(0);
    const QString file = QFileInfo(command.Argument(1)).absoluteFilePath();
    const bool illegal = command.Has(QStringLiteral("illegal-rules"));
    const bool trusted = command.Has(QStringLiteral("trusted-rules"));
    // Refused before the data folder is opened, as one output file can hold only one of the two
    // lists.
    if (illegal && trusted) {
        console.Error(QStringLiteral("--illegal-rules and --trusted-rules exclude each other"));
        return EXIT_USAGE;
    }
    // Opened for reading only, since the file to write is named by the user and was resolved
    // against the directory the command was given in.
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    CPlan plan;
    if (const int loaded = LoadPlanFile(name, plan, console); loaded != EXIT_OK)
        return loaded;

    bool saved = false;
    // The rules are copied into a rule-list file of the same rule type that ImportRuleList reads,
    // so plan import can take the result back, with --trusted-rules for the trusted list.
    if (illegal) {
        CRuleListFile<CIllegalRule> list;
        *list.m_rules = *plan.m_illegalRules;
        saved = list.Save(file);
    } else if (trusted) {
        CRuleListFile<CRule> list;
        *list.m_rules = *plan.m_trustedRules;
        saved = list.Save(file);
    } else {
        // Written anew from the loaded plan and not copied byte for byte, so the layout of the
        // result is that of Save.
        saved = plan.Save(file);
    }
    if (!saved) {
        console.Error(QStringLiteral("cannot write \"") + command.Argument(1) + QLatin1Char('"'));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace

std::vector<Command> PlanCommands()
{
    // Each entry pairs its help and argument limits with the function that runs it. The limits let
    // Import and Export use arguments 0 and 1 without a check, while Show, with 0, 1, has to test
    // for a missing name itself.
    return {
        {{QStringLiteral("plan list"), QString(), QStringLiteral("list the plans"),
          QStringLiteral("Lists the plans of the data folder; * marks the one the account in use names."), {}, 0, 0},
         List},
        {{QStringLiteral("plan show"), QStringLiteral("[NAME]"), QStringLiteral("show a plan's options and rules"),
          QStringLiteral("Shows every option and rule of the plan NAME (default: the account's plan). Rules\n"
                         "switched off by a pattern that does not compile are marked, and end it with exit 7."),
          {}, 0, 1},
         Show},
        {{QStringLiteral("plan import"), QStringLiteral("NAME FILE"), QStringLiteral("import a plan or a rule list"),
          QStringLiteral("Makes FILE the plan NAME when it is a plan file (root Plan). When it is a rule-list\n"
                         "file (root RuleList) its rules replace the plan's illegal rules (or its trusted rules\n"
                         "with --trusted-rules); the plan's other options stay, and a new plan starts from the\n"
                         "defaults. A file whose rules hold a pattern that does not compile is not imported."),
          {{QStringLiteral("trusted-rules"), QString(), QStringLiteral("a rule list replaces the trusted rules")}},
          2, 2},
         Import},
        {{QStringLiteral("plan export"), QStringLiteral("NAME FILE"), QStringLiteral("export a plan or its rules"),
          QStringLiteral("Writes the plan NAME to FILE, or only its illegal or trusted rules as a rule-list file."),
          {{QStringLiteral("illegal-rules"), QString(), QStringLiteral("write the illegal rules as a rule list")},
           {QStringLiteral("trusted-rules"), QString(), QStringLiteral("write the trusted rules as a rule list")}},
          2, 2},
         Export},
    };
}
