#pragma once
// The command line of one command: "--name value", "--name=value", flags and
// positional arguments. Every command also takes --data-dir DIR and --help.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

struct OptionSpec {
    QString name;       // without the dashes
    QString valueName;  // empty for a flag
    QString help;
};

struct CommandSpec {
    QString name;       // "account add"
    QString arguments;  // "NAME", shown in the usage line
    QString brief;      // one line for the list of commands
    QString summary;
    std::vector<OptionSpec> options;
    int minArguments = 0;
    int maxArguments = 0;

    QString Usage() const;
    QString Help() const;
};

class ParsedCommand {
public:
    bool Has(const QString& name) const { return m_values.count(name) != 0; }
    QString Value(const QString& name, const QString& fallback = QString()) const;
    const QStringList& Arguments() const { return m_arguments; }
    QString Argument(int index) const { return m_arguments.value(index); }
    bool WantsHelp() const { return m_help; }

private:
    friend std::optional<ParsedCommand> ParseCommand(const CommandSpec&, const QStringList&, QString*);
    std::map<QString, QString> m_values;
    QStringList m_arguments;
    bool m_help = false;
};

// args: what follows the command's name. nullopt and error set when the line
// does not fit the spec; with --help the rest is not checked.
std::optional<ParsedCommand> ParseCommand(const CommandSpec& spec, const QStringList& args, QString* error);

// "--data-dir", the option every command takes.
extern const OptionSpec DATA_DIR_OPTION;
