// Where the programs keep their files when started without --data-dir: an
// installed program in the user's data folder (never the working directory,
// which is the home folder when started from a desktop menu), a portable one
// in its working directory.

#include "PackageTestSupport.h"

#include <base/DataFolderChoice.h>

#include <update/Update.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace cli_test;
using namespace package_test;

namespace {

// A default-constructed QProcessEnvironment is empty and inherits nothing, so the HOME or XDG
// variables of whoever runs the tests cannot change a result.
QProcessEnvironment Environment(std::initializer_list<std::pair<const char*, QString>> values)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : values)
        environment.insert(QString::fromLatin1(name), value);
    return environment;
}

// Each row names the choice expected when the sources before it are absent or unusable. The choice
// is made from the three arguments alone, so no program is started here.
TEST(DataFolderChoice, FollowsTheCommandLineThenTheEnvironmentThenTheInstallation)
{
    const QString home = QStringLiteral("/home/mod");
    struct Case {
        const char* what;
        QString commandLine;
        bool installed;
        QProcessEnvironment environment;
        QString folder;
        DataFolderSource source;
    };
    // The first row sets every source at once, and the command line's "d" still wins. Further
    // down, "/data/" gives "/data/korvane" without a doubled slash, an empty KORVANE_DATA_DIR
    // counts as not set, and a relative HOME is no better than none.
    const Case cases[] = {
        {"--data-dir first", QStringLiteral("d"), true,
         Environment({{"KORVANE_DATA_DIR", QStringLiteral("/e")}, {"HOME", home}}), QStringLiteral("d"),
         DataFolderSource::COMMAND_LINE},
        {"then KORVANE_DATA_DIR", QString(), false, Environment({{"KORVANE_DATA_DIR", QStringLiteral("/e")}}),
         QStringLiteral("/e"), DataFolderSource::ENVIRONMENT},
        {"portable: the working directory", QString(), false, Environment({{"HOME", home}}), QString(),
         DataFolderSource::WORKING_DIRECTORY},
        {"installed: XDG_DATA_HOME", QString(), true,
         Environment({{"HOME", home}, {"XDG_DATA_HOME", QStringLiteral("/data/")}}), QStringLiteral("/data/korvane"),
         DataFolderSource::USER_DATA_HOME},
        {"installed: ~/.local/share without XDG_DATA_HOME", QString(), true,
         Environment({{"HOME", home}, {"KORVANE_DATA_DIR", QString()}}), home + QStringLiteral("/.local/share/korvane"),
         DataFolderSource::USER_DATA_HOME},
        {"installed: a relative XDG_DATA_HOME is ignored", QString(), true,
         Environment({{"HOME", home}, {"XDG_DATA_HOME", QStringLiteral("data")}}),
         home + QStringLiteral("/.local/share/korvane"), DataFolderSource::USER_DATA_HOME},
        {"installed without a home: none", QString(), true, Environment({{"HOME", QStringLiteral("relative")}}),
         QString(), DataFolderSource::USER_DATA_HOME},
    };
    for (const Case& c : cases) {
        const DataFolderChoice choice = ChooseDataFolder(c.commandLine, c.installed, c.environment);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        // The folder alone is not enough: it is empty both for a portable program, meaning the
        // working directory, and for an installed one without a usable home, meaning there is
        // none. Only the source tells the two apart.
        EXPECT_EQ(choice.source, c.source) << c.what;
    }
}

TEST(DataFolderChoice, OnlyTheInstalledLayoutCountsAsInstalled)
{
    // The tests below run a korvane-cli from both of these places, so the answer must come from
    // the layout around the program, not from its being there.
    EXPECT_TRUE(IsInstalledProgram(Installed(QStringLiteral("usr/bin"))));
    EXPECT_FALSE(IsInstalledProgram(QStringLiteral(KORVANE_BIN_DIR)));
}

// korvane-cli started without --data-dir in a folder of its own (as a desktop
// menu starts programs in the home folder), with the environment given.
class StartedBareTest : public testing::Test {
protected:
    // Takes the environment by value, so the variable added here does not reach the caller's table
    // of cases.
    CliResult Use(const QString& program, QProcessEnvironment environment)
    {
        // Keeps configuration inside the temporary folder too, whatever the case sets.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path() + QStringLiteral("/config"));
        // Settled relies on this command leaving an options.xml in whichever data folder the
        // program chose.
        return RunProcess(program, {QStringLiteral("account"), QStringLiteral("use"), QStringLiteral("[NULL]")},
                          environment, Cwd());
    }
    // Also serves as HOME in most cases, as with a desktop menu start. Files put straight into it
    // then show that the working directory was used.
    QString Cwd() const { return m_folder.path() + QStringLiteral("/home"); }
    QString Path(const QString& relative) const { return m_folder.path() + QLatin1Char('/') + relative; }
    bool Settled(const QString& folder) const { return QFileInfo::exists(Path(folder) + QStringLiteral("/options.xml")); }

    // The process cannot start in a directory that does not exist. A fatal failure here makes
    // GoogleTest skip the test body.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Cwd())); }

    // Each test gets a new fixture and so an empty folder, which is deleted with it; no
    // options.xml is left over from another test.
    QTemporaryDir m_folder;
};

TEST_F(StartedBareTest, InstalledCliKeepsItsFilesInTheUsersDataFolderNeverTheWorkingDirectory)
{
    const QString installed = Installed(QStringLiteral("usr/bin/korvane-cli"));
    struct Case {
        const char* what;
        QProcessEnvironment environment;
        QString folder;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", Environment({{"HOME", Cwd()}, {"XDG_DATA_HOME", Path(QStringLiteral("xdg"))}}),
         QStringLiteral("xdg/korvane")},
        {"no XDG_DATA_HOME", Environment({{"HOME", Cwd()}}), QStringLiteral("home/.local/share/korvane")},
    };
    // The cases share one temporary folder, but each expects a different data folder, so the files
    // of the first cannot satisfy the second.
    for (const Case& c : cases) {
        const CliResult result = Use(installed, c.environment);
        EXPECT_EQ(result.exitCode, 0) << c.what << "\n" << result;
        EXPECT_TRUE(Settled(c.folder)) << c.what;
        // In the second case the data folder lies below the working directory:
        // home/.local/share/korvane/options.xml is right, home/options.xml is not.
        EXPECT_FALSE(Settled(QStringLiteral("home"))) << c.what;
    }

    // Made beforehand, unlike the folders of the cases above, which the program has to create for
    // itself.
    QDir(Path(QStringLiteral("named"))).mkpath(QStringLiteral("."));
    const CliResult named = Use(installed, Environment({{"HOME", Cwd()}, {"KORVANE_DATA_DIR", Path(QStringLiteral("named"))}}));
    EXPECT_EQ(named.exitCode, 0) << named;
    EXPECT_TRUE(Settled(QStringLiteral("named")));

    // Only the XDG_CONFIG_HOME added by Use is set. With no home to derive a folder from, the
    // program has to stop with an error and not fall back to the working directory.
    const CliResult homeless = Use(installed, QProcessEnvironment());
    EXPECT_EQ(homeless.exitCode, 1) << homeless;
    EXPECT_TRUE(homeless.err.contains(QStringLiteral("no data folder"))) << homeless;
    EXPECT_FALSE(Settled(QStringLiteral("home")));
}

TEST_F(StartedBareTest, PortableCliKeepsItsFilesInTheWorkingDirectory)
{
    // HOME and XDG_DATA_HOME are both set and usable, so the portable program has to pass them
    // over, not merely lack them.
    const CliResult result = Use(QStringLiteral(KORVANE_BIN_DIR "/korvane-cli"),
                                 Environment({{"HOME", Cwd()}, {"XDG_DATA_HOME", Path(QStringLiteral("xdg"))}}));
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(Settled(QStringLiteral("home")));
    // Checks the folder itself, not just options.xml in it, so even an empty one left there would
    // fail.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("xdg/korvane"))));
}

}  // namespace
