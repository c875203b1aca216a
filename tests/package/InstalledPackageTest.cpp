// The Debian package as a user gets it: what it installs, and that the
// programs run from the unpacked tree on their relative library path alone.

#include "PackageTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <core/UserCache.h>

#include <chrono>
#include <csignal>

using namespace cli_test;
using namespace package_test;

namespace {

// Checks the unpacked Debian package in two ways. The first tests look at the tree itself: the
// files it must and must not hold, its plug-ins against those in the build folder, and the desktop
// entry, metadata and service unit, with the system's own validators where they are present. The
// others start the installed programs, from a plain --help up to scans against the simulated
// forum, which go through a fixture whose program is the installed korvane-cli. The list of built
// plug-ins is the shared yardstick: it decides what must be installed, which libraries ldd
// inspects and what --list-plugins must print.
TEST(InstalledPackage, HoldsTheProgramsAndTheDesktopAndSystemFilesButNoTestsOrSimulator)
{
    for (const char* path : {"usr/bin/korvane", "usr/bin/korvane-cli", "usr/lib/korvane/libkorvane-base.so",
                             "usr/lib/korvane/libkorvane-helper.so", "usr/lib/korvane/plugins",
                             "usr/share/applications/org.korvane.Korvane.desktop",
                             "usr/share/metainfo/org.korvane.Korvane.metainfo.xml",
                             "usr/share/icons/hicolor/scalable/apps/korvane.svg",
                             "usr/share/icons/hicolor/48x48/apps/korvane.png",
                             "usr/share/icons/hicolor/256x256/apps/korvane.png",
                             "usr/share/man/man1/korvane.1.gz", "usr/share/man/man1/korvane-cli.1.gz",
                             "usr/share/bash-completion/completions/korvane-cli",
                             "usr/lib/systemd/system/korvane-cli@.service", "usr/share/doc/korvane/copyright",
                             "usr/share/doc/korvane/server.md"})
        EXPECT_TRUE(QFileInfo::exists(Installed(QString::fromLatin1(path)))) << path;

    // The whole folder listing is compared, so an additional program in usr/bin fails the test as
    // much as a missing one.
    QStringList programs = QDir(Installed(QStringLiteral("usr/bin"))).entryList(QDir::Files);
    EXPECT_EQ(programs, (QStringList{QStringLiteral("korvane"), QStringLiteral("korvane-cli")}));
    // The walk covers the entire tree, since a test binary or the simulator could slip in as a
    // library or data file outside usr/bin.
    QDirIterator all(Installed(QString()), QDir::Files, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString name = QFileInfo(all.next()).fileName();
        EXPECT_FALSE(name.contains(QStringLiteral("forumsim")) || name.contains(QStringLiteral("_tests")) ||
                     name.startsWith(QStringLiteral("bench_")))
            << all.filePath().toStdString();
    }
}

// The plug-ins the build makes for the program (the build folder's Plugin/;
// test plug-ins are built elsewhere).
QStringList BuiltPlugins()
{
    // Sorted by name, the same order the installed folder is listed in, so that the two lists can
    // be compared directly and the expected load order can be built from this one.
    return QDir(QStringLiteral(KORVANE_BIN_DIR "/../Plugin")).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

// Relative to the package root and ending in a slash, so a file name can be appended before the
// whole goes through Installed().
const QString INSTALLED_PLUGINS = QStringLiteral("usr/lib/korvane/plugins/");

TEST(InstalledPackage, HoldsEveryPluginTheBuildMakesAndNoOther)
{
    const QStringList built = BuiltPlugins();
    // Naming one plug-in that must be there keeps the comparison below from passing on two empty
    // lists.
    EXPECT_TRUE(built.contains(QStringLiteral("Thornel.so"))) << built.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(QDir(Installed(INSTALLED_PLUGINS)).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name), built);
}

// ldd names where each library was found: inside the unpacked tree, never the
// build folder (whose path an install would wrongly keep in the RPATH).
TEST(InstalledPackage, ProgramsAndPluginsFindTheirPrivateLibrariesInTheTree)
{
    // The plug-ins are inspected as well as the programs, because each library carries its own
    // search path and could fail to find its neighbours although the program finds them.
    QStringList binaries{QStringLiteral("usr/bin/korvane"), QStringLiteral("usr/bin/korvane-cli")};
    for (const QString& plugin : BuiltPlugins())
        binaries << INSTALLED_PLUGINS + plugin;
    for (const QString& program : binaries) {
        const CliResult ldd = RunProgram(QStringLiteral("ldd"), {Installed(program)});
        ASSERT_EQ(ldd.exitCode, 0) << ldd;
        // Takes the name and the resolved path from a line such as "libkorvane-base.so =>
        // /root/usr/lib/korvane/libkorvane-base.so (0x...)". System libraries do not match and may
        // come from anywhere.
        const QRegularExpression line(QStringLiteral("^\\s*(libkorvane-\\S+) => (\\S+)"),
                                      QRegularExpression::MultilineOption);
        int found = 0;
        for (auto match = line.globalMatch(ldd.out); match.hasNext(); ++found) {
            const QRegularExpressionMatch library = match.next();
            // Both sides are made canonical because a relative library path can leave ".." in what
            // ldd prints: "usr/bin/../lib/korvane/x.so" and "usr/lib/korvane/x.so" are one file
            // but different strings.
            EXPECT_EQ(QFileInfo(library.captured(2)).canonicalFilePath(),
                      QFileInfo(Installed(QStringLiteral("usr/lib/korvane/") + library.captured(1))).canonicalFilePath())
                << program.toStdString() << "\n" << ldd;
        }
        // Without a minimum, a binary for which the pattern matched no line at all would pass the
        // loop above unchecked.
        EXPECT_GE(found, 4) << ldd;
        EXPECT_FALSE(ldd.out.contains(QStringLiteral("not found"))) << ldd;
    }
}

// The desktop program as a user starts it: on a data folder of his own, which
// may hold copies of shipped plug-ins (his own, or brought by the updater).
TEST(InstalledPackage, TheProgramLoadsTheShippedPluginsAfterTheUsersOwnWhichTakeTheirPlace)
{
    const QStringList built = BuiltPlugins();
    // The second case below takes the first plug-in of the list, which must therefore not be
    // empty.
    ASSERT_FALSE(built.isEmpty());
    struct Case {
        const char* what;
        QStringList usersCopies;
    } cases[] = {
        {"an empty data folder", {}},
        {"a user's copy of a shipped plug-in", {built.first()}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so that the copies of one cannot show up in the plug-in
        // list of another.
        QTemporaryDir data;
        QStringList expected;
        // The Plugin folder is made just for the case that needs it; the first case thereby also
        // shows that the program starts on a data folder without one.
        if (!c.usersCopies.isEmpty()) {
            ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("Plugin")));
        }
        for (const QString& file : c.usersCopies) {
            const QString copy = data.path() + QStringLiteral("/Plugin/") + file;
            ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_BIN_DIR "/../Plugin/") + file, copy));
            // One line of --list-plugins is the file name without its last suffix, a tab and the
            // canonical path: "Thornel.so" is expected as "Thornel", a tab, and the full path of
            // the file.
            expected << QFileInfo(file).completeBaseName() + QLatin1Char('\t') + QFileInfo(copy).canonicalFilePath();
        }
        // The shipped plug-ins follow the user's, minus those he has a copy of. With A.so and B.so
        // built and a copy of A.so in the data folder, the list is A from the data folder, then B
        // from the package.
        for (const QString& file : built) {
            if (!c.usersCopies.contains(file))
                expected << QFileInfo(file).completeBaseName() + QLatin1Char('\t') +
                                QFileInfo(Installed(INSTALLED_PLUGINS + file)).canonicalFilePath();
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform lets the desktop program start on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const CliResult listed = RunProcess(Installed(QStringLiteral("usr/bin/korvane")),
                                            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--list-plugins")},
                                            environment, data.path());
        EXPECT_EQ(listed.exitCode, 0) << c.what << "\n" << listed;
        // Lists are compared, not sets, so a plug-in loaded twice, one too many or one in the
        // wrong order fails as well.
        EXPECT_EQ(listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected) << c.what << "\n" << listed;
        EXPECT_FALSE(listed.err.contains(QStringLiteral("plug-in not loaded"))) << c.what << "\n" << listed;
    }
}

// The keys of a desktop entry's one group, values as written (QSettings
// would split them at commas).
QHash<QString, QString> DesktopEntry(const QString& path)
{
    QHash<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(ReadFile(path)).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    for (const QString& line : lines) {
        // The line is cut at its first "=", and later ones stay in the value: "Exec=korvane" has
        // it at 4 and gives "Exec" and "korvane". The group header and blank lines have none (-1)
        // and are passed over, as is a line that begins with "=". A key that comes twice keeps its
        // last value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

TEST(InstalledPackage, DesktopEntryLaunchesTheProgramWithItsIconInTwoLanguages)
{
    const QHash<QString, QString> entry =
        DesktopEntry(Installed(QStringLiteral("usr/share/applications/org.korvane.Korvane.desktop")));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("korvane"));
    EXPECT_EQ(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("Korvane"));
    // Name has no Chinese form in this list, unlike GenericName and Comment, which must be filled
    // in both languages. A missing key reads as an empty string and fails here too.
    for (const char* key : {"Name", "GenericName", "GenericName[zh_CN]", "Comment", "Comment[zh_CN]", "Categories"})
        EXPECT_FALSE(entry.value(QString::fromLatin1(key)).isEmpty()) << key;
    // The entry names its icon without folder or suffix, as icon themes expect, so the test puts
    // both back to find the file.
    const QString icon = entry.value(QStringLiteral("Icon"));
    EXPECT_TRUE(QFileInfo::exists(Installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg"))))
        << icon.toStdString();
    // Exec is a bare program name looked up on the PATH; it must therefore be a file that the
    // package puts in usr/bin.
    EXPECT_TRUE(QFileInfo::exists(Installed(QStringLiteral("usr/bin/") + entry.value(QStringLiteral("Exec")))));
}

// The desktop's own validators, where installed.
TEST(InstalledPackage, DesktopEntryAndAppStreamMetadataValidate)
{
    struct Case {
        const char* validator;
        QStringList arguments;
    } cases[] = {
        {"desktop-file-validate", {Installed(QStringLiteral("usr/share/applications/org.korvane.Korvane.desktop"))}},
        {"appstreamcli",
         {QStringLiteral("validate"), QStringLiteral("--no-net"),
          Installed(QStringLiteral("usr/share/metainfo/org.korvane.Korvane.metainfo.xml"))}},
    };
    // Counts the validators that were found. A missing one is passed over, and the test reports
    // itself as skipped when there was none, rather than passing without having validated
    // anything.
    int ran = 0;
    for (const Case& c : cases) {
        const QString validator = QStandardPaths::findExecutable(QString::fromLatin1(c.validator));
        if (validator.isEmpty())
            continue;
        const CliResult result = RunProgram(validator, c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.validator << "\n" << result;
        // desktop-file-validate warns (and hints) without failing.
        EXPECT_FALSE(result.out.contains(QStringLiteral("warning:"))) << c.validator << "\n" << result;
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed";
}

// The unit as installed, pointed at the unpacked program, for systemd's own check.
TEST(InstalledPackage, SystemdAcceptsTheServiceUnit)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QFile installed(Installed(QStringLiteral("usr/lib/systemd/system/korvane-cli@.service")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QString unitText = QString::fromUtf8(installed.readAll());
    // Checked on the text as installed, before the path is replaced below: the unit has to name
    // the absolute path the package installs to, and to leave the forum to an environment
    // variable.
    EXPECT_TRUE(unitText.contains(QStringLiteral("=/usr/bin/korvane-cli scan --forum ${KORVANE_FORUM}"))) << unitText.toStdString();

    QTemporaryDir folder;
    QString text = unitText;
    // The verification also looks for the executable the unit starts, and /usr/bin/korvane-cli
    // need not exist on the machine running the tests. The copy therefore points into the unpacked
    // tree.
    text.replace(QStringLiteral("/usr/bin/korvane-cli"), Installed(QStringLiteral("usr/bin/korvane-cli")));
    // The installed unit is a template, its name ending in "@". The copy is given an instance
    // name, so that systemd checks it as a concrete service.
    const QString unit = folder.path() + QStringLiteral("/korvane-cli@myforum.service");
    ASSERT_TRUE(WriteFile(unit, text.toUtf8()));
    const CliResult verify = RunProgram(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"), unit});
    EXPECT_EQ(verify.exitCode, 0) << verify;
    // Unknown or misspelt settings are only warned about.
    EXPECT_EQ(verify.err, QString()) << verify;
}

TEST(InstalledPackage, HelpAndParseRunFromTheUnpackedTree)
{
    const QString program = Installed(QStringLiteral("usr/bin/korvane-cli"));
    const CliResult help = RunProgram(program, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help;
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: korvane-cli COMMAND"))) << help;
    const CliResult desktopHelp = RunProgram(Installed(QStringLiteral("usr/bin/korvane")), {QStringLiteral("--help")});
    EXPECT_EQ(desktopHelp.exitCode, 0) << desktopHelp;
    EXPECT_TRUE(desktopHelp.out.startsWith(QStringLiteral("Usage: korvane"))) << desktopHelp;

    // Parsing a saved page needs neither an account nor a forum, so this exercises the installed
    // libraries on real input without any set-up.
    const CliResult parse = RunProgram(program, {QStringLiteral("parse"), QStringLiteral("web-threads"),
                                                 RealFixture(QStringLiteral("threadlist-1.html"))});
    ASSERT_EQ(parse.exitCode, 0) << parse;
    // Counts the text in the printed output, one hit for each object of that type; a page parsed
    // in part gives a smaller number.
    EXPECT_EQ(parse.out.count(QStringLiteral("\"objectType\":0")), 50) << parse;
}

// Adds nothing to its base; it gives these tests a suite name of their own, while the base
// supplies the installed korvane-cli as the program to run.
class InstalledScanTest : public InstalledCliTest {};

// Runs the whole path with the installed program: an account, a plan with one keyword rule, a post
// that breaks it, and a single scan pass that has to find and delete that post on the simulated
// forum.
TEST_F(InstalledScanTest, ScanDeletesTheSpamOfTheSimulatedForum)
{
    AddAccount();
    const QString keyword = QStringLiteral("违规词甲乙");
    WritePlan(QStringLiteral("默认"), [&](CPlan& plan) {
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), keyword, CKeywordParam::POST_CONTENT));
    });
    uint64_t tid = 0;
    for (const forumsim::ThreadRecord& thread : m_sim->Threads()) {
        if (!thread.top) {
            tid = thread.tid;
            break;
        }
    }
    // The keyword stands behind other text, so the rule has to find it within the post. The
    // returned pid is what identifies the post after the scan.
    const uint64_t pid = m_sim->AddPost(
        {tid, {}, {forumsim::Piece::MakeText("看这里" + keyword.toStdString())}, forumsim::SpamKind::Keyword, 0});

    const CliResult scan = Run({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM, QStringLiteral("--passes"),
                                QStringLiteral("1"), QStringLiteral("--confirm"), QStringLiteral("yes")});
    ASSERT_EQ(scan.exitCode, 0) << scan;
    EXPECT_TRUE(scan.out.contains(QStringLiteral("测试规则"))) << scan;
    // The program's output is not enough: the rule's name there shows that it matched, while the
    // deleted flag in the simulator's own records shows that the request really arrived.
    bool deleted = false;
    for (const forumsim::PostRecord& post : m_sim->Posts(tid, true))
        deleted = deleted || (post.pid == pid && post.deleted);
    EXPECT_TRUE(deleted) << scan;
}

// The service unit's own command line, stopped as systemctl stops it.
TEST_F(InstalledScanTest, TheServiceCommandStopsOnSigtermWithTheAccountsFilesSaved)
{
    const QString account = QString::fromStdString(AddAccount().userName);
    WritePlan(QStringLiteral("默认"), [](CPlan& plan) {
        *plan.m_scanInterval = 600;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试规则"), QStringLiteral("违规词甲乙")));
    });
    // What account add saved goes, so that only the stop can bring it back.
    ASSERT_TRUE(QFile::remove(AccountFile(account, QStringLiteral("cache.xml"))));
    // No --passes is given here, unlike in the test above: the run is to be ended by the signal.
    std::unique_ptr<QProcess> scan =
        Start({QStringLiteral("scan"), QStringLiteral("--forum"), FORUM, QStringLiteral("--plan"), QStringLiteral("默认"),
               QStringLiteral("--confirm"), QStringLiteral("no"), QStringLiteral("--log"), QStringLiteral("text")});
    // Output is gathered across reads because the awaited text may arrive in pieces, even split
    // within a character, and would then be in none of the chunks alone.
    QByteArray out;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits in slices of 200 ms and gives up after 60 seconds or when the program ends early. The
    // assertion after the loop tells success from those two, and it comes before the signal, so
    // that a process already gone is not signalled.
    while (!out.contains("本轮扫描结束") && std::chrono::steady_clock::now() < limit && scan->state() == QProcess::Running) {
        scan->waitForReadyRead(200);
        out += scan->readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("本轮扫描结束")) << out.constData() << scan->readAllStandardError().constData();

    ::kill(pid_t(scan->processId()), SIGTERM);
    ASSERT_TRUE(scan->waitForFinished(30000));
    // A process that SIGTERM kills outright is reported as a crash exit. A normal exit with code 0
    // shows that the program caught the signal and shut down by itself.
    EXPECT_EQ(scan->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scan->exitCode(), 0) << scan->readAllStandardError().constData();
    CUserCache cache;
    ASSERT_TRUE(cache.Load(AccountFile(account, QStringLiteral("cache.xml"))));
    // A file that loads could still be an empty cache; entries in it show that the results of the
    // finished pass were written.
    EXPECT_GT(cache.m_reply.Size(), 0u) << "the threads scanned are remembered";
}

}  // namespace
