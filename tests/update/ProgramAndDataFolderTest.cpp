// The two roots of an update: the program's files beside the program file,
// the plug-ins in the data folder's Plugin/; and a program whose files belong
// to a package manager, which is only shown the download page.

#include "UpdateTestSupport.h"

#include <update/Update.h>

#include <gtest/gtest.h>

namespace {

const QString INFO_PATH = QStringLiteral("/UpdateInfo.xml");

// Two separate folders stand for the two roots, so a file that lands in the wrong one shows up.
// The release has one program file, one plug-in that replaces an old one and one that is new.
class ProgramAndDataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.Write(QStringLiteral("korvane"), "program A");
        data.Write(QStringLiteral("Plugin/Defriend.so"), "plug-in A");
        // Not part of the release, so an update must leave it as it is.
        data.Write(QStringLiteral("options.xml"), "settings");
        release.Add(QString(), QStringLiteral("korvane"), "program B");
        // Written for Windows, in another case than the folder the program loads.
        release.Add(QStringLiteral("plugin\\"), QStringLiteral("Defriend.so"), "plug-in B");
        release.Add(QStringLiteral("Plugin/"), QStringLiteral("Thornel.so"), "new plug-in");
    }

    // Publishes as well as builds: each call replaces the document and signature on the server, so
    // the latest call decides what a check will find.
    UpdateSettings Settings(const QByteArray& document)
    {
        server.Publish(INFO_PATH, document);
        server.Publish(INFO_PATH + QStringLiteral(".sig"), key.Sign(document));
        UpdateSettings settings;
        settings.infoUrl = server.Url(INFO_PATH);
        settings.packageUrl = server.Url(QStringLiteral("/download"));
        settings.programFolder = program.Path();
        settings.dataFolder = data.Path();
        settings.publicKey = key.PublicKey();
        return settings;
    }

    int FileRequests() const
    {
        return server.TotalRequests() - server.Requests(INFO_PATH) - server.Requests(INFO_PATH + QStringLiteral(".sig"));
    }

    TestServer server;
    TestKey key;
    ProgramFolder program;
    ProgramFolder data;
    // Needs server to be built first, so it stands after it.
    TestRelease release{server};
};

TEST_F(ProgramAndDataFolderTest, ProgramFilesGoBesideTheProgramAndPlugInsIntoTheDataFolder)
{
    RecordingNotifier notifier;
    // Calls the update step directly, without the check and its question, so the notice of
    // completion is the only message expected.
    ASSERT_EQ(RunUpdate(LoadInfo(release.Document()), program.Path(), data.Path()), UpdateOutcome::Updated)
        << testing::PrintToString(notifier.Texts());

    EXPECT_EQ(program.Read(QStringLiteral("korvane")), "program B");
    EXPECT_FALSE(program.Exists(QStringLiteral("Plugin")));
    EXPECT_FALSE(program.Exists(QStringLiteral("plugin")));
    EXPECT_EQ(data.Read(QStringLiteral("Plugin/Defriend.so")), "plug-in B");
    EXPECT_EQ(data.Read(QStringLiteral("Plugin/Thornel.so")), "new plug-in");
    // The entry was written with a small p and has to end in the existing Plugin/. On a file
    // system that tells case apart, a second folder would not be where the program looks.
    EXPECT_FALSE(data.Exists(QStringLiteral("plugin")));
    EXPECT_FALSE(data.Exists(QStringLiteral("korvane")));
    EXPECT_EQ(data.Read(QStringLiteral("options.xml")), "settings");
    // Each root keeps its own old files and its own way back.
    EXPECT_EQ(program.Read(QStringLiteral("Backup/korvane")), "program A");
    EXPECT_EQ(data.Read(QStringLiteral("Backup/Plugin/Defriend.so")), "plug-in A");
    const QByteArray programScript = program.Read(QStringLiteral("Backup/Restore.sh"));
    const QByteArray dataScript = data.Read(QStringLiteral("Backup/Restore.sh"));
    EXPECT_TRUE(programScript.contains("korvane") && !programScript.contains("Plugin")) << programScript.toStdString();
    // Thornel.so has no old copy, yet the script must name it, since undoing the update concerns
    // the new file too.
    EXPECT_TRUE(dataScript.contains("Plugin/Defriend.so") && dataScript.contains("Plugin/Thornel.so") &&
                !dataScript.contains("korvane"))
        << dataScript.toStdString();
    EXPECT_EQ(notifier.Texts(), std::vector<QString>{QStringLiteral("更新完毕，重启本程序后生效")});
}

TEST_F(ProgramAndDataFolderTest, APlugInThatWouldLeaveTheDataFolderRefusesTheWholeUpdate)
{
    // The path begins with Plugin/ and so belongs to the data folder, but it resolves to
    // ../korvane, one level above it. The three entries from SetUp are acceptable and must be
    // refused along with it.
    release.Add(QStringLiteral("Plugin/../../"), QStringLiteral("korvane"), "elsewhere");
    const auto programBefore = program.Snapshot();
    const auto dataBefore = data.Snapshot();
    RecordingNotifier notifier;

    EXPECT_EQ(CheckUpdate(Settings(release.Document())), UPDATE_FAILED_TO_GET_FILE_INFO);
    // The update step is given the same document without the check before it, and has to refuse it
    // on its own.
    EXPECT_EQ(RunUpdate(LoadInfo(release.Document()), program.Path(), data.Path()), UpdateOutcome::Refused);
    EXPECT_EQ(program.Snapshot(), programBefore);
    EXPECT_EQ(data.Snapshot(), dataBefore);
    EXPECT_EQ(FileRequests(), 0);
}

TEST_F(ProgramAndDataFolderTest, APackagedProgramOffersTheDownloadPageAndReplacesNothing)
{
    const auto programBefore = program.Snapshot();
    const auto dataBefore = data.Snapshot();
    // Both answers give the same return code and leave the files alone. They differ in whether the
    // page is opened.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        std::vector<QString> opened;
        SetUrlOpener([&opened](const QString& url) {
            opened.push_back(url);
            return true;
        });
        RecordingNotifier notifier(answer);
        UpdateSettings settings = Settings(release.Document(QStringLiteral("9.9.9")));
        settings.replacesProgramFiles = false;

        EXPECT_EQ(CheckUpdate(settings), UPDATE_HAS_UPDATE);
        // Done before the ASSERT below, which may leave the test while the opener still refers to
        // this round's list.
        SetUrlOpener({});
        const std::vector<MessageRequest> messages = notifier.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QStringLiteral("最新版本9.9.9\r\n\r\nrelease notes\r\n\r\n"
                                                   "本程序由软件包安装，请用软件包更新。是否打开下载页面？"));
        EXPECT_EQ(messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(messages[0].defaultAnswer, MessageAnswer::No);
        EXPECT_EQ(opened, answer == MessageAnswer::Yes ? std::vector<QString>{server.Url(QStringLiteral("/download"))}
                                                       : std::vector<QString>{});
    }
    // The same version is no news.
    RecordingNotifier quiet;
    // Publishes anew over the 9.9.9 document, so this check sees the current version.
    UpdateSettings same = Settings(release.Document(UPDATE_CURRENT_VERSION));
    same.replacesProgramFiles = false;
    EXPECT_EQ(CheckUpdate(same), UPDATE_NO_UPDATE);
    EXPECT_TRUE(quiet.Messages().empty());

    // Covers all three checks above, as the server's counts run through the whole test.
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_EQ(program.Snapshot(), programBefore);
    EXPECT_EQ(data.Snapshot(), dataBefore);
}

}  // namespace
