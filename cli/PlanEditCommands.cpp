// plan new | delete | rename | set: what the desktop program's plan page and
// its scan and operate pages do, for a data folder without a display.

#include "Commands.h"
#include "Console.h"
#include "DataFolder.h"
#include "ExitCodes.h"
#include "PlanLoading.h"

#include <base/AppObjects.h>
#include <base/Paths.h>
#include <base/Plan.h>
#include <base/PlanFiles.h>
#include <base/PlanOptionLimits.h>
#include <base/Session.h>

#include <helper/FileHelper.h>

#include <QStringList>

#include <functional>
#include <optional>

namespace {

// One option "plan set" takes, by its name in the plan file.
struct SettableOption {
    // Compared as Latin-1 text, case included, with what stands left of the '=' in an assignment.
    QByteArray name;
    QString accepted;  // what the value may be, for the help and the errors
    // False when the value is refused; the option is then unchanged.
    std::function<bool(const QString&)> set;
};

// Spaces around the number are ignored, so " 5 " gives 5; an empty text, "1.5" or a number too
// large for an int gives nullopt. The optional keeps a valid 0 apart from a failure.
std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The setter holds a reference to the option but its own copy of the limit: the plan must outlive
// the returned object, while the limit may be a temporary, as it is in Flag.
SettableOption Integer(COption<int>& option, const OptionLimit<int>& limit)
{
    const QString accepted = limit.max == NO_UPPER_LIMIT ? QStringLiteral("%1 or more").arg(limit.min)
                                                         : QStringLiteral("%1 … %2").arg(limit.min).arg(limit.max);
    return {option.m_name, accepted, [&option, limit](const QString& text) {
                const std::optional<int> value = WholeNumber(text);
                if (!value || !limit.Accepts(*value))
                    return false;
                *option = *value;
                return true;
            }};
}

// Stored as an int, so the text must be a number: "1" passes, "true" and "2" do not. Only the
// wording is replaced, since Integer would describe the range as "0 … 1".
SettableOption Flag(COption<int>& option)
{
    SettableOption flag = Integer(option, OptionLimit<int>{0, 1, 0});
    flag.accepted = QStringLiteral("0 or 1");
    return flag;
}

// The text is read with a decimal point whatever the system's language: "0.5" is a number, "0,5"
// is not.
SettableOption Decimal(COption<float>& option, const OptionLimit<float>& limit)
{
    return {option.m_name, QStringLiteral("%1 … %2").arg(FormatBoxDecimal(limit.min), FormatBoxDecimal(limit.max)),
            [&option, limit](const QString& text) {
                bool ok = false;
                const float value = text.trimmed().toFloat(&ok);
                if (!ok || !limit.Accepts(value))
                    return false;
                *option = value;
                return true;
            }};
}

SettableOption Duration(COption<int>& option)
{
    QStringList days;
    for (const int duration : BAN_DURATIONS)
        days << QString::number(duration);
    return {option.m_name, days.join(QStringLiteral(", ")), [&option](const QString& text) {
                const std::optional<int> value = WholeNumber(text);
                // The number is turned into its index and back: it passes only when the same
                // number returns, so one that the lookup maps to another duration is refused
                // instead of being silently replaced.
                if (!value || BanDurationAt(BanDurationIndex(*value)) != *value)
                    return false;
                *option = *value;
                return true;
            }};
}

// Unlike the number setters, this one keeps surrounding spaces and takes an empty text, so an
// assignment that ends at its '=' clears the option.
SettableOption Text(COption<QString>& option)
{
    return {option.m_name, QStringLiteral("any text"), [&option](const QString& text) {
                *option = text;
                return true;
            }};
}

// In the order of the settings window's scan and operate pages.
std::vector<SettableOption> SettableOptions(CPlan& plan)
{
    // Each entry refers to a field of the plan passed in, so the list may not be used after that
    // plan is gone. Set and the help both read this list: an option added here becomes settable
    // and documented at once.
    return {
        Integer(plan.m_scanInterval, SCAN_INTERVAL_LIMIT),
        Flag(plan.m_onlyScanTitle),
        Integer(plan.m_scanPageCount, SCAN_PAGE_COUNT_LIMIT),
        Flag(plan.m_briefLog),
        Integer(plan.m_threadCount, THREAD_COUNT_LIMIT),
        Flag(plan.m_autoSaveLog),
        Flag(plan.m_clawerInterface),
        Flag(plan.m_delete),
        Flag(plan.m_banID),
        Flag(plan.m_defriend),
        Decimal(plan.m_deleteInterval, DELETE_INTERVAL_LIMIT),
        Duration(plan.m_banDuration),
        Text(plan.m_banReason),
        Integer(plan.m_banTrigCount, TRIG_COUNT_LIMIT),
        Integer(plan.m_defriendTrigCount, TRIG_COUNT_LIMIT),
        Flag(plan.m_confirm),
        Flag(plan.m_clientBanInterface),
        Flag(plan.m_retryRefusedOperations),
    };
}

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool CheckPlanName(const QString& name, CConsole& console)
{
    if (IsSafeFileTitle(name))
        return true;
    console.Error(Quoted(name) + QStringLiteral(" cannot name a plan"));
    return false;
}

int WritePlan(const QString& name, const CPlan& plan, CConsole& console)
{
    if (CreateDir(PLAN_DIR) && plan.Save(PlanPath(name)))
        return EXIT_OK;
    console.Error(QStringLiteral("cannot write ") + PlanPath(name));
    return EXIT_FAILED;
}

// Works in three rounds over the names: all are checked as names, then all as free, and only then
// is the first file written. A bad name thus ends with EXIT_USAGE before the folder is opened.
int New(const ParsedCommand& command, CConsole& console)
{
    const QStringList names = command.Arguments();
    for (const QString& name : names) {
        if (!CheckPlanName(name, console))
            return EXIT_USAGE;
    }
    if (const int opened = OpenDataFolder(command, console, FolderUse::WRITE, false); opened != EXIT_OK)
        return opened;
    // Nothing is made unless every plan can be.
    for (const QString& name : names) {
        // A name given twice, as in "a a", is not on disk yet, so PlanExists would pass it both
        // times and the second write would replace the first; the count catches it with the same
        // message.
        if (PlanExists(name) || names.count(name) > 1) {
            console.Error(QStringLiteral("the plan ") + Quoted(name) + QStringLiteral(" exists already"));
            return EXIT_FAILED;
        }
    }
    for (const QString& name : names) {
        if (const int written = WritePlan(name, CPlan(), console); written != EXIT_OK)
            return written;
        console.Out(QStringLiteral("plan ") + Quoted(name) + QStringLiteral(" made with the default options"));
    }
    return EXIT_OK;
}

int Delete(const ParsedCommand& command, CConsole& console)
{
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    const QStringList names = command.Arguments();
    // All names are looked up before the first file goes, so one wrong name among several leaves
    // every plan in place.
    for (const QString& name : names) {
        if (!PlanExists(name)) {
            console.Error(QStringLiteral("there is no plan ") + Quoted(name) + QStringLiteral(" (see: korvane-cli plan list)"));
            return EXIT_PLAN;
        }
    }
    for (const QString& name : names) {
        if (!DeletePlanFile(name)) {
            console.Error(QStringLiteral("cannot delete ") + PlanPath(name));
            return EXIT_FAILED;
        }
        console.Out(QStringLiteral("plan ") + Quoted(name) + QStringLiteral(" deleted"));
        // The user configuration is not touched: it goes on naming the deleted plan, hence a
        // warning and not an error.
        if (name == CurrentPlanName())
            console.Warning(QStringLiteral("the account in use names this plan: it now scans with the default options"));
    }
    return EXIT_OK;
}

int Rename(const ParsedCommand& command, CConsole& console)
{
    const QString oldName = command.Argument(0);
    const QString newName = command.Argument(1);
    if (!CheckPlanName(newName, console))
        return EXIT_USAGE;
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    if (!PlanExists(oldName)) {
        console.Error(QStringLiteral("there is no plan ") + Quoted(oldName) + QStringLiteral(" (see: korvane-cli plan list)"));
        return EXIT_PLAN;
    }
    // RenamePlanFile is reached only when the new name is free, so renaming a plan to its own name
    // ends here too. PlanExists is asked again for the message: the reason is added when the name
    // was taken and left off when the rename itself failed.
    if (PlanExists(newName) || !RenamePlanFile(oldName, newName)) {
        console.Error(QStringLiteral("cannot rename ") + Quoted(oldName) + QStringLiteral(" to ") + Quoted(newName) +
                      (PlanExists(newName) ? QStringLiteral(": that plan exists already") : QString()));
        return EXIT_FAILED;
    }
    // The account keeps its plan under the new name.
    if (CurrentPlanName() == oldName) {
        *g_userConfig.m_plan = newName;
        // The plan file already has its new name at this point; when the configuration cannot be
        // written, the command ends with EXIT_FAILED and does not rename it back.
        if (!CreateDir(CURRENT_USER_DIR) || !g_userConfig.Save(USER_CONFIG_PATH)) {
            console.Error(QStringLiteral("cannot write ") + USER_CONFIG_PATH);
            return EXIT_FAILED;
        }
    }
    console.Out(QStringLiteral("plan ") + Quoted(oldName) + QStringLiteral(" renamed to ") + Quoted(newName));
    return EXIT_OK;
}

int Set(const ParsedCommand& command, CConsole& console)
{
    const QString name = command.Argument(0);
    if (const int opened = OpenDataFolder(command, console, FolderUse::READ, false); opened != EXIT_OK)
        return opened;
    // A plan of the command's own, not g_plan: values set before a refused one vanish with it on
    // return.
    CPlan plan;
    if (const int loaded = LoadPlanFile(name, plan, console); loaded != EXIT_OK)
        return loaded;

    const std::vector<SettableOption> options = SettableOptions(plan);
    // Every assignment is checked before the file is written: a refused one
    // leaves the plan as it was.
    {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        // mid(1) skips NAME. Assignments are applied from left to right, so an option given twice
        // keeps its last value.
        for (const QString& assignment : command.Arguments().mid(1)) {
            // Only the first '=' divides: "X=a=b" is read as option X with the value "a=b", so a
            // text value may contain the sign.
            const qsizetype equals = assignment.indexOf(QLatin1Char('='));
            const QString option = assignment.left(equals);
            const auto found = std::find_if(options.begin(), options.end(), [&option](const SettableOption& settable) {
                return QString::fromLatin1(settable.name) == option;
            });
            // Without a '=' the position is -1 and left(-1) returns the whole text, so a bare
            // option name would be found; the test on equals is what refuses it, and an empty name
            // as in "=5" with it.
            if (equals <= 0 || found == options.end()) {
                console.Error(Quoted(assignment) + QStringLiteral(" is no Option=value of a plan (see: korvane-cli plan set --help)"));
                return EXIT_USAGE;
            }
            if (!found->set(assignment.mid(equals + 1))) {
                console.Error(option + QStringLiteral(" takes ") + found->accepted + QStringLiteral(", not ") +
                              Quoted(assignment.mid(equals + 1)));
                return EXIT_USAGE;
            }
        }
    }
    if (const int written = WritePlan(name, plan, console); written != EXIT_OK)
        return written;
    console.Out(QStringLiteral("plan ") + Quoted(name) + QStringLiteral(" saved"));
    return EXIT_OK;
}

QString SettableOptionsHelp()
{
    CPlan plan;
    QString help;
    for (const SettableOption& option : SettableOptions(plan))
        help += QStringLiteral("\n  ") + QString::fromLatin1(option.name).leftJustified(20) + option.accepted;
    return help;
}

}  // namespace

// The text for plan set is composed when this table is built, from a plan made just for that. The
// two numbers that close each description are the fewest and most arguments: Rename relies on them
// to have both of its names.
std::vector<Command> PlanEditCommands()
{
    return {
        {{QStringLiteral("plan new"), QStringLiteral("NAME..."), QStringLiteral("make plans with the default options"),
          QStringLiteral("Makes each plan NAME with the default options; none is made when one exists already."), {}, 1, 64},
         New},
        {{QStringLiteral("plan delete"), QStringLiteral("NAME..."), QStringLiteral("delete plans"),
          QStringLiteral("Deletes the file of each plan NAME; an account that names a deleted plan scans with the\n"
                         "default options."),
          {}, 1, 64},
         Delete},
        {{QStringLiteral("plan rename"), QStringLiteral("OLD NEW"), QStringLiteral("rename a plan"),
          QStringLiteral("Renames the plan OLD to NEW, which must not exist; when the account in use names OLD,\n"
                         "it names NEW from now on."),
          {}, 2, 2},
         Rename},
        {{QStringLiteral("plan set"), QStringLiteral("NAME Option=value..."), QStringLiteral("change a plan's options"),
          QStringLiteral("Sets options of the plan NAME, checked as the settings window checks them; nothing is\n"
                         "saved when one value is refused. The options and what they take:") +
              SettableOptionsHelp(),
          {}, 2, 64},
         Set},
    };
}
