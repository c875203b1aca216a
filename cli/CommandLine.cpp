/*
 * Turns the words after a command's name into a ParsedCommand, and builds the usage line and help
 * page from the same CommandSpec. ParseCommand walks the words once, finds each option through
 * FindOption, and checks the number of positional arguments only at the end. --data-dir and --help
 * are in no spec's own list: FindOption and Help add the first, ParseCommand and Help the second.
 */
#include "CommandLine.h"

const OptionSpec DATA_DIR_OPTION{QStringLiteral("data-dir"), QStringLiteral("DIR"),
                                 QStringLiteral("the data folder (default: $KORVANE_DATA_DIR, else the working directory "
                                                "or, installed, $XDG_DATA_HOME/korvane)")};

namespace {

// The result points into spec or at the global option, so it must not be used after spec is gone.
const OptionSpec* FindOption(const CommandSpec& spec, const QString& name)
{
    if (name == DATA_DIR_OPTION.name)
        return &DATA_DIR_OPTION;
    for (const OptionSpec& option : spec.options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

}  // namespace

QString CommandSpec::Usage() const
{
    QString usage = QStringLiteral("usage: korvane-cli ") + name;
    if (!options.empty())
        usage += QStringLiteral(" [options]");
    if (!arguments.isEmpty())
        usage += QLatin1Char(' ') + arguments;
    return usage;
}

QString CommandSpec::Help() const
{
    QString help = Usage() + QStringLiteral("\n\n") + summary + QStringLiteral("\n\noptions:\n");
    // A copy, so that the two common options are added for display only.
    std::vector<OptionSpec> all = options;
    all.push_back(DATA_DIR_OPTION);
    all.push_back({QStringLiteral("help"), QString(), QStringLiteral("show this help")});
    for (const OptionSpec& option : all) {
        QString left = QStringLiteral("  --") + option.name;
        if (!option.valueName.isEmpty())
            left += QLatin1Char(' ') + option.valueName;
        // "  --data-dir DIR" is 16 characters and gets 12 spaces; a left part longer than 28 is
        // not cut, it pushes its help text to the right.
        help += left.leftJustified(28) + QLatin1Char(' ') + option.help + QLatin1Char('\n');
    }
    return help;
}

QString ParsedCommand::Value(const QString& name, const QString& fallback) const
{
    const auto found = m_values.find(name);
    return found == m_values.end() ? fallback : found->second;
}

std::optional<ParsedCommand> ParseCommand(const CommandSpec& spec, const QStringList& args, QString* error)
{
    ParsedCommand parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Only the first "--" ends the options; a second one is an ordinary argument, and so is a
        // word with a single dash.
        if (optionsEnded || !arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            if (!optionsEnded && arg == QLatin1String("--"))
                optionsEnded = true;
            else
                parsed.m_arguments << arg;
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // For "--seed=7" equals is 6, so four characters from index 2 give "seed"; without "=" the
        // length -1 takes the rest.
        const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
        if (name == QLatin1String("help")) {
            parsed.m_help = true;
            return parsed;
        }
        const OptionSpec* option = FindOption(spec, name);
        if (!option) {
            *error = QStringLiteral("unknown option --") + name;
            return std::nullopt;
        }
        if (option->valueName.isEmpty()) {
            if (equals >= 0) {
                *error = QStringLiteral("--") + name + QStringLiteral(" takes no value");
                return std::nullopt;
            }
            // The empty entry makes Has true for the flag.
            parsed.m_values[name] = QString();
        } else if (equals >= 0) {
            parsed.m_values[name] = arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is the value even if it begins with dashes, and ++i keeps it from
            // being parsed again. When an option is repeated, the last value stays.
            parsed.m_values[name] = args[++i];
        } else {
            *error = QStringLiteral("--") + name + QStringLiteral(" needs a value (") + option->valueName +
                     QLatin1Char(')');
            return std::nullopt;
        }
    }
    const int count = int(parsed.m_arguments.size());
    if (count < spec.minArguments || count > spec.maxArguments) {
        *error = count < spec.minArguments ? QStringLiteral("missing argument")
                                           : QStringLiteral("unexpected argument \"") +
                                                 parsed.m_arguments.value(spec.maxArguments) + QLatin1Char('"');
        return std::nullopt;
    }
    return parsed;
}
