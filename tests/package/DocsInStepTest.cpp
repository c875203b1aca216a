// The manual page and the shell completion of korvane-cli follow the program:
// every command and option it lists for itself, and every one docs/cli.md
// shows, is in both.

#include "PackageTestSupport.h"

#include <QRegularExpression>
#include <QSet>

using namespace cli_test;
using namespace package_test;

namespace {

// Holds the documentation against what the programs print about themselves. The built programs are
// run with --help, commands and options are pulled from that text with regular expressions, and
// each is then looked up in the man page source and, for korvane-cli, in the completion script.
// The programs come from the build folder and the documents from the source tree, so no installed
// package is involved. A second source of options is the manual in docs, which is read with the
// same option pattern.
QString BuiltCli()
{
    return QStringLiteral(KORVANE_BIN_DIR "/korvane-cli");
}

// "account add", "scan", ... as the program's help lists them.
QStringList ProgramCommands()
{
    const CliResult help = RunProgram(BuiltCli(), {QStringLiteral("--help")});
    QStringList commands;
    // A command line of the help starts with exactly two spaces, and a second word counts if one
    // space and lower-case letters follow. "  account add NAME" gives "account add", while "  scan
    // Reads" gives "scan", because two spaces end the name.
    const QRegularExpression line(QStringLiteral("^  ([a-z-]+(?: [a-z]+)?)(?= |$)"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(help.out); match.hasNext();)
        commands << match.next().captured(1);
    return commands;
}

QSet<QString> Options(const QString& text)
{
    QSet<QString> options;
    // The look-behind refuses dashes inside a word or a longer run of dashes, so "a--b" and
    // "-----" give nothing, while "--data-dir=X" gives "--data-dir".
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    for (auto match = option.globalMatch(text); match.hasNext();)
        options.insert(match.next().captured());
    return options;
}

// With the escapes undone, `\-\-forum` in the page reads `--forum` and can be searched for as the
// help prints it.
QString ManPage(const QString& program = QStringLiteral("korvane-cli"))
{
    // Roff writes a hyphen that must stay a hyphen as "\-".
    return QString::fromUtf8(ReadFile(Source(QStringLiteral("packaging/man/") + program + QStringLiteral(".1"))))
        .replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

QString Completion()
{
    return QString::fromUtf8(ReadFile(Source(QStringLiteral("packaging/completion/korvane-cli"))));
}

TEST(DocsInStep, EveryCommandOfTheProgramIsInTheManPageAndTheCompletion)
{
    const QStringList commands = ProgramCommands();
    // Too short a list means that the pattern no longer fits the help's layout; without this check
    // the loop below could pass having compared nothing.
    ASSERT_GE(commands.size(), 10) << commands.join(QLatin1Char(',')).toStdString();
    const QString man = ManPage();
    const QString completion = Completion();
    ASSERT_FALSE(man.isEmpty());
    for (const QString& command : commands) {
        EXPECT_TRUE(man.contains(QStringLiteral("korvane-cli ") + command)) << command.toStdString();
        // The completion script is searched word by word, so "account add" needs "account" and
        // "add" but not the two side by side.
        for (const QString& word : command.split(QLatin1Char(' ')))
            EXPECT_TRUE(completion.contains(word)) << command.toStdString();

        const CliResult help = RunProgram(BuiltCli(), command.split(QLatin1Char(' ')) << QStringLiteral("--help"));
        ASSERT_EQ(help.exitCode, 0) << help;
        for (const QString& option : Options(help.out)) {
            EXPECT_TRUE(man.contains(option)) << command.toStdString() << " " << option.toStdString();
            EXPECT_TRUE(completion.contains(option)) << command.toStdString() << " " << option.toStdString();
        }
    }
}

TEST(DocsInStep, EveryOptionOfTheCliManualIsInTheManPage)
{
    const QString manual = QString::fromUtf8(ReadFile(Source(QStringLiteral("docs/cli.md"))));
    // An empty manual would yield no options and let the loop pass without a single comparison.
    ASSERT_FALSE(manual.isEmpty());
    const QString man = ManPage();
    for (const QString& option : Options(manual))
        EXPECT_TRUE(man.contains(option)) << option.toStdString();
}

TEST(DocsInStep, EveryOptionOfTheDesktopProgramIsInItsManPage)
{
    const CliResult help = RunProgram(QStringLiteral(KORVANE_BIN_DIR "/korvane"), {QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help;
    const QSet<QString> options = Options(help.out);
    // One option known to exist proves that the help was really read before the set is compared.
    EXPECT_TRUE(options.contains(QStringLiteral("--demo"))) << help;
    const QString man = ManPage(QStringLiteral("korvane"));
    ASSERT_FALSE(man.isEmpty());
    for (const QString& option : options)
        EXPECT_TRUE(man.contains(option)) << option.toStdString();
}

}  // namespace
