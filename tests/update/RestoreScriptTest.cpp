/*
 * Runs a real update in a temporary program folder, then executes the restore script that the
 * update leaves in Backup and checks that the folder is back in its earlier state. The fixture
 * records the program files, adds a release to a local test server and updates from it, so each
 * test starts from an updated folder. One test compares the script's text byte by byte before
 * running it; the other makes its first copy fail.
 */
#include "UpdateTestSupport.h"

#include <update/UpdateProcedure.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Names a shell would trip over: blanks, both quotes, "$", back quotes and
// a command substitution that must stay text.
const QString TRICKY_DIR = QStringLiteral("Plugin dir/");
const QString TRICKY_NAME = QStringLiteral("it's \"quoted\" $HOME `touch injected` $(touch injected).so");
const QString NEW_NAME = QStringLiteral("new; rm -rf .. #.so");

class RestoreScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Write(QStringLiteral("korvane"), "program A");
        folder.Write(TRICKY_DIR + TRICKY_NAME, "plug-in A");
        // Must be taken before RunUpdate. It leaves out Update and Backup, so it can still be
        // compared after the update has created those folders.
        releaseA = folder.ProgramFiles();
        release.Add(QString(), QStringLiteral("korvane"), "program B");
        release.Add(TRICKY_DIR, TRICKY_NAME, "plug-in B");
        release.Add(QString(), NEW_NAME, "new in B");
        RecordingNotifier notifier;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to a
        // script that was never written.
        ASSERT_EQ(RunUpdate(LoadInfo(release.Document()), folder.Path()), UpdateOutcome::Updated);
        ASSERT_EQ(folder.Read(TRICKY_DIR + TRICKY_NAME), "plug-in B");
        ASSERT_EQ(folder.Read(NEW_NAME), "new in B");
    }

    // Runs the script as a user would, from the backup folder, with no one
    // at the keyboard.
    void RunScript(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess restore;
        restore.setProcessEnvironment(environment);
        restore.setWorkingDirectory(folder.Abs(QStringLiteral("Backup")));
        restore.start(QStringLiteral("sh"), {QStringLiteral("Restore.sh")});
        // End of input makes the script's closing read fail at once; its "|| :" turns that into
        // exit code 0.
        restore.closeWriteChannel();
        // The script repeats until each line works, so a lasting failure would never end it. This
        // limit of 60 seconds does.
        ASSERT_TRUE(restore.waitForFinished(60000));
        EXPECT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();
    }

    // Declared before release, which is constructed with this server.
    TestServer server;
    ProgramFolder folder;
    TestRelease release{server};
    std::map<QString, QByteArray> releaseA;
};

TEST_F(RestoreScriptTest, CopiesSavedFilesBackDeletesAddedOnesAndRunsNoNameAsCode)
{
    // A quote inside a single-quoted name is written as '\'' : close, escaped quote, reopen. Each
    // line tests that its file exists first, so a repeated pass skips an added file that is
    // already deleted.
    const QByteArray expected =
        "#!/bin/sh\n"
        "cd -- \"$(dirname -- \"$0\")\" || exit 1\n"
        "retry=\n"
        "while :; do\n"
        "[ -z \"$retry\" ] || sleep 1; retry=1\n"
        "if [ -e './korvane' ]; then cp -f -- './korvane' '../korvane' || continue; fi\n"
        "if [ -e './Plugin dir/it'\\''s \"quoted\" $HOME `touch injected` $(touch injected).so' ]; then "
        "cp -f -- './Plugin dir/it'\\''s \"quoted\" $HOME `touch injected` $(touch injected).so' "
        "'../Plugin dir/it'\\''s \"quoted\" $HOME `touch injected` $(touch injected).so' || continue; fi\n"
        "if [ -e '../new; rm -rf .. #.so' ]; then rm -f -- '../new; rm -rf .. #.so' || continue; fi\n"
        "break\n"
        "done\n"
        "printf '%s' '请按回车键继续. . .'\n"
        "read -r _ || :\n";
    EXPECT_EQ(folder.Read(QStringLiteral("Backup/Restore.sh")), expected);
    EXPECT_TRUE(QFileInfo(folder.Abs(QStringLiteral("Backup/Restore.sh"))).isExecutable());

    RunScript();
    EXPECT_EQ(folder.ProgramFiles(), releaseA);
    // The script changes into Backup first, so a substitution that ran would leave its file here.
    EXPECT_FALSE(folder.Exists(QStringLiteral("Backup/injected")));
    EXPECT_FALSE(folder.Exists(QStringLiteral("injected")));
}

// A file still in use makes a line fail; the script starts over until it works.
TEST_F(RestoreScriptTest, AFailedLineStartsThePassAgain)
{
    QTemporaryDir tools;
    const QString marker = tools.filePath(QStringLiteral("failed once"));
    QFile cp(tools.filePath(QStringLiteral("cp")));
    ASSERT_TRUE(cp.open(QIODevice::WriteOnly));
    // This cp fails on its first call and leaves the marker; later calls find the marker and hand
    // over to /bin/cp. The absolute path keeps it from finding itself again through PATH.
    cp.write(QStringLiteral("#!/bin/sh\n"
                            "if [ ! -e '%1' ]; then : >'%1'; exit 1; fi\n"
                            "exec /bin/cp \"$@\"\n")
                 .arg(marker)
                 .toUtf8());
    cp.close();
    cp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Put in front, so that the script's plain "cp" resolves to the one above.
    environment.insert(QStringLiteral("PATH"), tools.path() + ':' + environment.value(QStringLiteral("PATH")));

    RunScript(environment);
    // Proves that the failing branch was taken; without it the test could pass on a single clean
    // pass.
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(folder.ProgramFiles(), releaseA);
}

}  // namespace
