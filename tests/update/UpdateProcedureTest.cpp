#include "UpdateTestSupport.h"

#include "../support/FullDisk.h"

#include <update/UpdateProcedure.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace {

class UpdateProcedureTest : public ::testing::Test {
protected:
    // Entry 0 is the program and entry 1 the plug-in; the tests use these indexes with FilePath
    // and Entries. The second Dir ends in a backslash on purpose, while the file on disk lies
    // under "Plugin/".
    void SetUp() override
    {
        folder.Write(QStringLiteral("korvane"), "program A");
        folder.Write(QStringLiteral("Plugin/Defriend.so"), "plug-in A");
        release.Add(QString(), QStringLiteral("korvane"), "program B");
        release.Add(QStringLiteral("Plugin\\"), QStringLiteral("Defriend.so"), "plug-in B");
    }

    // Builds the document anew on each call, so changes a test made to the release entries take
    // effect.
    UpdateOutcome Run() { return RunUpdate(LoadInfo(release.Document()), folder.Path()); }

    TestServer server;
    ProgramFolder folder;
    TestRelease release{server};
};

TEST_F(UpdateProcedureTest, AFileThatCannotBeFetchedWhollyTouchesNoProgramFile)
{
    const auto releaseA = folder.ProgramFiles();
    // spoil is a function because it must run just before its own case; run while the table is
    // built, all the disturbances would pile up. The message is fixed when the table is built.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString message;
    } cases[] = {
        {"not published", [&] { server.Withdraw(release.FilePath(1)); },
         QStringLiteral("下载文件\"Plugin/Defriend.so\"失败！")},
        {"other bytes than listed", [&] { server.Publish(release.FilePath(1), "plug-in B, tampered"); },
         QStringLiteral("下载文件\"Plugin/Defriend.so\"失败！")},
        // A lower-case MD5 never matches: even a file that is already current
        // counts as changed, and no download can match it either.
        {"lower-case MD5",
         [&] {
             // The program's file now holds exactly the bytes of release B, so only the case of
             // the MD5 letters can make the update treat it as different.
             folder.Write(QStringLiteral("Plugin/Defriend.so"), "plug-in B");
             release.Entries()[1].md5 = release.Entries()[1].md5.toLower();
         },
         QStringLiteral("下载文件\"Plugin/Defriend.so\"失败！")},
        {"a folder in the way in the update folder",
         [&] { QDir().mkpath(folder.Abs(QStringLiteral("Update/Plugin/Defriend.so"))); },
         QStringLiteral("打开文件\"") + folder.Abs(QStringLiteral("Update/Plugin/Defriend.so")) + QStringLiteral("\"失败！")},
    };
    for (const Case& c : cases) {
        // Kept for the reset at the end of the loop, since a case may edit the entries.
        const std::vector<DocumentEntry> published = release.Entries();
        c.spoil();
        // Taken after spoil, which may itself write a program file.
        const auto before = folder.ProgramFiles();
        // The server's counts add up over all cases, so only the difference to this value tells
        // what one run requested.
        const int requestsBefore = server.Requests(release.FilePath(1));
        RecordingNotifier notifier;

        EXPECT_EQ(Run(), UpdateOutcome::DownloadFailed) << c.what;
        const std::vector<MessageRequest> messages = notifier.Messages();
        // Fatal, because the next lines read messages[0].
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0].text, c.message) << c.what;
        EXPECT_EQ(messages[0].icon, MessageIcon::Error) << c.what;
        EXPECT_EQ(folder.ProgramFiles(), before) << c.what;
        // The backup must not begin while a download is still outstanding, so a failed one leaves
        // no Backup folder.
        EXPECT_FALSE(folder.Exists(QStringLiteral("Backup"))) << c.what;
        // Fetched in every case, also where the program's file already held the bytes.
        EXPECT_EQ(server.Requests(release.FilePath(1)), requestsBefore + 1) << c.what;

        // Put the release and the folder back for the next case.
        QDir(folder.Abs(QStringLiteral("Update"))).removeRecursively();
        folder.Write(QStringLiteral("Plugin/Defriend.so"), "plug-in A");
        release.Entries() = published;
        // Needed after the cases that withdrew the file or replaced its bytes. The listed MD5 fits
        // again, as it was computed from these bytes.
        server.Publish(release.FilePath(1), "plug-in B");
    }
    // Shows that the resets worked too, so no case ran on leftovers of another.
    EXPECT_EQ(folder.ProgramFiles(), releaseA);
}

// A download that cannot be written whole stops the update: an empty or cut
// file must never replace a file of the program.
TEST_F(UpdateProcedureTest, AFullDiskStopsTheUpdateBeforeAnyProgramFileIsTouched)
{
    FullDisk disk(folder.Abs(QStringLiteral("Update")));
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a tmpfs here";
    ASSERT_TRUE(disk.Fill());
    const auto before = folder.ProgramFiles();
    RecordingNotifier notifier;

    EXPECT_EQ(Run(), UpdateOutcome::DownloadFailed);
    const std::vector<MessageRequest> messages = notifier.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("打开文件\"") + folder.Abs(QStringLiteral("Update/korvane")) +
                                    QStringLiteral("\"失败！"));
    EXPECT_EQ(folder.ProgramFiles(), before);
    EXPECT_EQ(QDir(disk.Path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
}

// Seeds the Update folder with one download whose MD5 matches and one whose MD5 does not, then
// counts requests: 0 for the first file and 1 for the second.
TEST_F(UpdateProcedureTest, MatchingFilesInTheUpdateFolderAreUsedAndStaleOnesFetchedAgain)
{
    folder.Write(QStringLiteral("Update/korvane"), "program B");
    folder.Write(QStringLiteral("Update/Plugin/Defriend.so"), "plug-in B from a broken download");
    RecordingNotifier notifier;

    EXPECT_EQ(Run(), UpdateOutcome::Updated);
    EXPECT_EQ(server.Requests(release.FilePath(0)), 0);
    EXPECT_EQ(server.Requests(release.FilePath(1)), 1);
    EXPECT_EQ(folder.Read(QStringLiteral("korvane")), "program B");
    EXPECT_EQ(folder.Read(QStringLiteral("Plugin/Defriend.so")), "plug-in B");
    // The leftover with the wrong bytes is replaced without a message; the success text is the
    // only one.
    EXPECT_EQ(notifier.Texts(), std::vector<QString>{QStringLiteral("更新完毕，重启本程序后生效")});
}

// "lib" is a file where the new release wants a folder, so the last move
// fails after the first two files were already replaced.
TEST_F(UpdateProcedureTest, AFailedMoveMovesEveryReplacedFileBackAndALaterAttemptReusesTheDownloads)
{
    folder.Write(QStringLiteral("lib"), "a file, not a folder");
    release.Add(QStringLiteral("lib/"), QStringLiteral("x.so"), "new in B");
    // Includes the plain file "lib", so the rollback check also proves that the obstacle was left
    // alone.
    const auto releaseA = folder.ProgramFiles();
    {
        // The block ends this notifier's life before the second one is installed; its destructor
        // clears the installed callback.
        RecordingNotifier notifier;
        EXPECT_EQ(Run(), UpdateOutcome::RolledBack);
        const std::vector<MessageRequest> messages = notifier.Messages();
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, QStringLiteral("移动文件\"") + folder.Abs(QStringLiteral("Update/lib/x.so"))
                                            + QStringLiteral("\"失败！\r\n已撤销本次更新，程序文件保持原样。"));
        EXPECT_EQ(messages.back().icon, MessageIcon::Error);
        // The failed move and the rollback are reported in one message, not two.
        EXPECT_EQ(messages.size(), 1u);
    }
    EXPECT_EQ(folder.ProgramFiles(), releaseA);
    // Rolling back returns the new file to the Update folder, which is what lets the next attempt
    // go without a download.
    EXPECT_EQ(folder.Read(QStringLiteral("Update/korvane")), "program B");
    // The old program, set aside under this name during the move, has gone back to its place.
    EXPECT_FALSE(folder.Exists(QStringLiteral("Update/korvane.bak")));

    QFile::remove(folder.Abs(QStringLiteral("lib")));
    RecordingNotifier notifier;
    EXPECT_EQ(Run(), UpdateOutcome::Updated);
    EXPECT_EQ(notifier.Texts(), std::vector<QString>{QStringLiteral("更新完毕，重启本程序后生效")});
    // Counts cover both runs: each file was fetched once in the first, so the second requested
    // nothing.
    for (size_t i = 0; i < release.Entries().size(); ++i)
        EXPECT_EQ(server.Requests(release.FilePath(i)), 1) << i;
    EXPECT_EQ(folder.Read(QStringLiteral("korvane")), "program B");
    EXPECT_EQ(folder.Read(QStringLiteral("Plugin/Defriend.so")), "plug-in B");
    EXPECT_EQ(folder.Read(QStringLiteral("lib/x.so")), "new in B");
}

// A plain file named Backup keeps the backup folder from being created. The update then shows an
// error first and the success message second, and still replaces the files.
TEST_F(UpdateProcedureTest, AFailedBackupIsReportedAndTheUpdateGoesOn)
{
    folder.Write(QStringLiteral("Backup"), "a file where the backup folder belongs");
    RecordingNotifier notifier;

    EXPECT_EQ(Run(), UpdateOutcome::Updated);
    const std::vector<MessageRequest> messages = notifier.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("创建备份失败，请手动备份！"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages[1].text, QStringLiteral("更新完毕，重启本程序后生效"));
    EXPECT_EQ(folder.Read(QStringLiteral("korvane")), "program B");
}

// The folder may change while the question is on the screen: the update
// checks the paths again right before it writes anything.
TEST_F(UpdateProcedureTest, AnEntryLeadingOutOfTheFolderStopsTheUpdateBeforeItStarts)
{
    QTemporaryDir outside;
    // The path looks as if it were inside the program folder, but the link leads to another
    // directory, so a check of the text alone would not notice.
    QFile::link(outside.path(), folder.Abs(QStringLiteral("Linked")));
    release.Add(QStringLiteral("Linked/"), QStringLiteral("evil.so"), "evil");
    // The full snapshot, not ProgramFiles, so that a newly created Update or Backup folder would
    // also show up as a change.
    const auto before = folder.Snapshot();
    RecordingNotifier notifier;

    EXPECT_EQ(Run(), UpdateOutcome::Refused);
    EXPECT_EQ(notifier.Texts(),
              std::vector<QString>{QStringLiteral("更新文件\"Linked/evil.so\"不在程序目录内，已取消更新！")});
    EXPECT_EQ(folder.Snapshot(), before);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // The refusal comes before the first download, even for the two harmless entries.
    EXPECT_EQ(server.TotalRequests(), 0);
}

// A path listed twice would be replaced twice, the second time throwing
// away the old file the first one set aside.
TEST_F(UpdateProcedureTest, APathListedTwiceIsReplacedOnceByItsFirstEntry)
{
    // This entry gets its own server path and MD5, so the bytes found below tell which of the two
    // was used.
    release.Add(QString(), QStringLiteral("korvane"), "program B, second entry");
    RecordingNotifier notifier;

    EXPECT_EQ(Run(), UpdateOutcome::Updated);
    EXPECT_EQ(folder.Read(QStringLiteral("korvane")), "program B");
    // After a second replacement this file would hold "program B" instead of the original.
    EXPECT_EQ(folder.Read(QStringLiteral("Update/korvane.bak")), "program A");
    EXPECT_EQ(folder.Read(QStringLiteral("Backup/korvane")), "program A");
}

}  // namespace
