// A crashing program leaves its report in the dump file and then shows the
// crash message.

#include "GuiTestSupport.h"

#include <gui/CrashHandler.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace gui_test;

namespace {

// Crashes a separate probe program on purpose and examines what it leaves behind. SetUp writes a
// small shell script that takes the place of the message box. Crash then starts the probe with the
// dump path, the script and the kind of crash, and hands back what it printed. The tests compare
// that output with the dump file and with the note the script left, which tells whether the report
// was already there when the message came up.
class CrashHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The message program stands in for the message box: it notes
        // whether the report was complete when it was started.
        m_messageProgram = m_folder.filePath(QStringLiteral("show-message"));
        // The test -s is true only for a file that exists and is not empty. The note goes into
        // "shown" beside the script.
        ASSERT_TRUE(WriteFile(m_messageProgram, "#!/bin/sh\n"
                                                "if [ -s \"$1\" ]; then echo \"report $1\"; else echo \"no report $1\"; fi"
                                                " > \"$(dirname \"$0\")/shown\"\n"));
        // The script has to be executable, or it could not be started as a program.
        QFile::setPermissions(m_messageProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs the probe; returns its stderr. Its stdout names the address it
    // faults at.
    QByteArray Crash(const QString& dumpPath, const char* how, QByteArray* output = nullptr)
    {
        QProcess probe;
        probe.start(QStringLiteral(KORVANE_BIN_DIR "/gui_crash_probe"),
                    {dumpPath, m_messageProgram, QLatin1String(how)});
        EXPECT_TRUE(probe.waitForFinished(60000));
        // CrashExit means the probe really died from its crash; a handler that ended it with a
        // normal exit would fail here.
        EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
        // Trimmed so that the address can be joined directly to the expected report text.
        if (output)
            *output = probe.readAllStandardOutput().trimmed();
        return probe.readAllStandardError();
    }
    QString Path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    QString m_messageProgram;
};

TEST_F(CrashHandlerTest, AFatalSignalOrTerminateWritesTheReportThenShowsTheMessage)
{
    const struct {
        const char* how;
        const char* reason;
        const char* frame;
    } cases[] = {
        {"segv", "Reason: SIGSEGV (invalid memory access)\nAddress: ", "KorvaneProbeCrashHere"},
        {"terminate", "Reason: std::terminate: 规则文件损坏\nProcess: ", "gui_crash_probe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString dump = Path(QStringLiteral("exception.dmp"));
        // Both cases use the same paths, so leftovers of the first could make the second pass.
        QFile::remove(dump);
        QFile::remove(Path(QStringLiteral("shown")));

        QByteArray address;
        const QByteArray errors = Crash(dump, c.how, &address);
        EXPECT_TRUE(errors.contains(CRASH_MESSAGE)) << errors.toStdString();
        const QByteArray report = ReadFile(dump);
        EXPECT_TRUE(report.startsWith(QByteArray("Korvane crash report\n") + c.reason + address))
            << report.left(300).toStdString();
        const qsizetype backtrace = report.indexOf("\nBacktrace:\n");
        const qsizetype map = report.indexOf("\nMemory map:\n");
        // indexOf gives -1 for a missing heading. Both must be found, in this order, before the
        // report is cut at them.
        ASSERT_GT(backtrace, 0);
        ASSERT_GT(map, backtrace);
        // The frame is looked for between the two headings only, because the memory map names
        // gui_crash_probe as well and would satisfy the terminate case.
        EXPECT_TRUE(report.mid(backtrace, map - backtrace).contains(c.frame)) << report.left(map).toStdString();
        EXPECT_TRUE(report.mid(map).contains("/gui_crash_probe\n"));
        EXPECT_EQ(ReadFile(Path(QStringLiteral("shown"))), "report " + dump.toLocal8Bit() + "\n");
    }
}

TEST_F(CrashHandlerTest, WithoutADumpFileTheMessageIsStillShown)
{
    // The parent folder does not exist, so the dump file cannot be created.
    const QString dump = Path(QStringLiteral("no-such-folder/exception.dmp"));
    const QByteArray errors = Crash(dump, "segv");
    EXPECT_TRUE(errors.contains(CRASH_MESSAGE));
    EXPECT_FALSE(QFile::exists(dump));
    // The script still ran and was given the dump path, but found no file there.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("shown"))), "no report " + dump.toLocal8Bit() + "\n");
}

} // namespace
