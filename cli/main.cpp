// korvane-cli: the moderation engines without windows, for servers,
// scripting and the demo. It works on the same data folder as the desktop
// program.

#include "Commands.h"
#include "Console.h"
#include "ExitCodes.h"

#include <helper/PlatformHooks.h>

#include <QStringList>

#include <csignal>

namespace {

std::vector<Command> AllCommands()
{
    std::vector<Command> commands;
    for (auto group :
         {AccountCommands(), PlanCommands(), PlanEditCommands(), ParseCommands(), ScanCommands(), HistoryCommands()})
        commands.insert(commands.end(), group.begin(), group.end());
    return commands;
}

// The commands whose names start with group ("account"), or all of them.
QString CommandList(const std::vector<Command>& commands, const QString& group = QString())
{
    QString list;
    for (const Command& command : commands) {
        if (!group.isEmpty() && command.spec.name.section(QLatin1Char(' '), 0, 0) != group)
            continue;
        QString line = QStringLiteral("  ") + command.spec.name;
        if (!command.spec.arguments.isEmpty())
            line += QLatin1Char(' ') + command.spec.arguments;
        list += line.leftJustified(30) + QLatin1Char(' ') + command.spec.brief + QLatin1Char('\n');
    }
    return list;
}

QString GeneralHelp(const std::vector<Command>& commands)
{
    return QStringLiteral("usage: korvane-cli COMMAND [options]\n\n"
                          "Korvane's moderation engines without windows, on the data folder of the\n"
                          "desktop program (--data-dir DIR, default: $KORVANE_DATA_DIR, else the working\n"
                          "directory; installed: $XDG_DATA_HOME/korvane).\n\ncommands:\n") +
           CommandList(commands) + QStringLiteral("\n'korvane-cli COMMAND --help' tells more of each.");
}

// Message boxes of the libraries (a regular expression that does not
// compile, a picture that cannot be read) become lines of the terminal.
class ConsoleNotifier {
public:
    explicit ConsoleNotifier(CConsole& console)
    {
        SetNotifier([&console](const MessageRequest& request) {
            console.Err((request.icon == MessageIcon::Error ? QStringLiteral("error: ") : QString()) + request.text);
            return request.defaultAnswer;
        });
    }
    ~ConsoleNotifier() { SetNotifier(nullptr); }
    ConsoleNotifier(const ConsoleNotifier&) = delete;
    ConsoleNotifier& operator=(const ConsoleNotifier&) = delete;
};

int Run(const QStringList& args, CConsole& console)
{
    const std::vector<Command> commands = AllCommands();
    if (args.isEmpty()) {
        console.Err(GeneralHelp(commands));
        return EXIT_USAGE;
    }
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("help")) {
        console.Out(GeneralHelp(commands));
        return EXIT_OK;
    }
    // The longest name the arguments start with: "account add" before "account".
    const Command* chosen = nullptr;
    qsizetype words = 0;
    for (const Command& command : commands) {
        const QStringList name = command.spec.name.split(QLatin1Char(' '));
        if (name.size() > words && args.mid(0, name.size()) == name) {
            chosen = &command;
            words = name.size();
        }
    }
    if (!chosen) {
        const QString group = CommandList(commands, args[0]);
        if (group.isEmpty()) {
            console.Error(QStringLiteral("unknown command \"") + args[0] + QLatin1Char('"'));
            console.Err(GeneralHelp(commands));
            return EXIT_USAGE;
        }
        // "account --help" lists the group; "account" alone or "account frobnicate" is wrong.
        if (args.value(1) == QLatin1String("--help")) {
            console.Out(group.chopped(1));
            return EXIT_OK;
        }
        console.Error(QStringLiteral("\"") + args[0] + QStringLiteral("\" takes one of:\n") + group.chopped(1));
        return EXIT_USAGE;
    }
    QString error;
    const std::optional<ParsedCommand> parsed = ParseCommand(chosen->spec, args.mid(words), &error);
    if (!parsed) {
        console.Error(error);
        console.Err(chosen->spec.Usage() + QStringLiteral("\n(korvane-cli ") + chosen->spec.name +
                    QStringLiteral(" --help tells more)"));
        return EXIT_USAGE;
    }
    if (parsed->WantsHelp()) {
        console.Out(chosen->spec.Help());
        return EXIT_OK;
    }
    return chosen->run(*parsed, console);
}

}  // namespace

int main(int argc, char* argv[])
{
    // Output cut off by a closed pipe must not end the program before it has saved.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    CConsole console;
    ConsoleNotifier notifier(console);
    return Run(args, console);
}
