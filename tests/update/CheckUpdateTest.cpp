/*
 * Runs the update check against a test server and a temporary program folder, and judges it by the
 * returned code, the messages shown, the requests counted and the folder's contents. A test fills
 * the folder and a release, publishes the release's document with its signature, and then calls
 * CheckUpdate. Where the update is refused, declined or not needed, no package file may be
 * requested and the folder must equal its earlier snapshot. An accepted update goes on in the
 * background after CheckUpdate has returned, so those tests wait for its callback before they look
 * at the files.
 */
#include "UpdateTestSupport.h"

#include <update/Update.h>

#include <forumlink/ServiceSettings.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

namespace {

const QString INFO_PATH = QStringLiteral("/UpdateInfo.xml");
// The settings carry the document's address alone, so the signature has to lie beside it under the
// same name with .sig added.
const QString SIGNATURE_PATH = QStringLiteral("/UpdateInfo.xml.sig");

// The expected question for a release whose notes are "release notes". An empty version leaves
// nothing between the first words and the line break.
QString Question(const QString& version)
{
    return QStringLiteral("最新版本") + version + QStringLiteral("\r\n\r\nrelease notes\r\n\r\n是否更新？");
}

class CheckUpdateTest : public ::testing::Test {
protected:
    // Signs exactly the bytes it publishes. A later call replaces both, so document and signature
    // stay a pair.
    void PublishSigned(const QByteArray& document)
    {
        server.Publish(INFO_PATH, document);
        server.Publish(SIGNATURE_PATH, key.Sign(document));
    }

    // The data folder is not set here. Plug-in entries then land in the program folder's own
    // Plugin/, as the accepted update shows.
    UpdateSettings Settings() const
    {
        UpdateSettings settings;
        settings.infoUrl = server.Url(INFO_PATH);
        settings.programFolder = folder.Path();
        settings.publicKey = key.PublicKey();
        return settings;
    }

    // Accepts the update and waits for the background update to end.
    UpdateOutcome UpdateInBackground()
    {
        // The callback holds a reference to this local promise, so the function must not return
        // before the callback has run.
        std::promise<UpdateOutcome> finished;
        UpdateSettings settings = Settings();
        settings.onFinished = [&finished](UpdateOutcome outcome) { finished.set_value(outcome); };
        // EXPECT and not ASSERT, because ASSERT can leave only a function that returns void.
        EXPECT_EQ(CheckUpdate(settings), UPDATE_HAS_UPDATE);
        // Fetching the future after the start loses nothing: the promise keeps a result that was
        // set earlier.
        std::future<UpdateOutcome> outcome = finished.get_future();
        // A guard against a hang, not a speed goal.
        if (outcome.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            ADD_FAILURE() << "the update never finished";
            // Returning here would destroy the promise while the update could still call back into
            // it, so the process ends instead.
            std::abort();
        }
        return outcome.get();
    }

    // What is left after the document and signature requests are package files: 5 requests in all,
    // with one for each of those two, make 3. A request for an unexpected path counts too.
    int FileRequests() const { return server.TotalRequests() - server.Requests(INFO_PATH) - server.Requests(SIGNATURE_PATH); }

    TestServer server;
    TestKey key;
    ProgramFolder folder;
    // Built from server, so it has to be declared after it.
    TestRelease release{server};
};

// The file on the server differs from the one in the folder, so the result shows that the version
// alone decides and contents are not compared.
TEST_F(CheckUpdateTest, TheSameVersionNeedsNoUpdate)
{
    folder.Write(QStringLiteral("korvane"), "A");
    release.Add(QString(), QStringLiteral("korvane"), "B");
    PublishSigned(release.Document(UPDATE_CURRENT_VERSION));
    const auto before = folder.Snapshot();
    RecordingNotifier notifier;

    EXPECT_EQ(CheckUpdate(Settings()), UPDATE_NO_UPDATE);
    EXPECT_TRUE(notifier.Messages().empty());
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_EQ(folder.Snapshot(), before);
}

TEST_F(CheckUpdateTest, AnyOtherVersionIsOfferedAndNoLeavesEverythingAsItWas)
{
    folder.Write(QStringLiteral("korvane"), "A");
    release.Add(QString(), QStringLiteral("korvane"), "B");
    const auto before = folder.Snapshot();
    // An older number, a date, the current version with a space added and an empty version. Each
    // differs from the current one as text, and that is enough for an offer; no order between
    // versions is involved.
    const QString versions[] = {QStringLiteral("0.0.1"), QStringLiteral("17-11-13"), UPDATE_CURRENT_VERSION + ' ',
                                QString()};
    for (const QString& version : versions) {
        PublishSigned(release.Document(version));
        // A new recorder for each version, so the count of one message below belongs to this round
        // alone.
        RecordingNotifier notifier(MessageAnswer::No);
        EXPECT_EQ(CheckUpdate(Settings()), UPDATE_HAS_UPDATE) << version.toStdString();
        const std::vector<MessageRequest> messages = notifier.Messages();
        ASSERT_EQ(messages.size(), 1u) << version.toStdString();
        EXPECT_EQ(messages[0].text, Question(version));
        EXPECT_EQ(messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(messages[0].icon, MessageIcon::Question);
        // Whoever cannot ask (the command-line program) answers No.
        EXPECT_EQ(messages[0].defaultAnswer, MessageAnswer::No);
    }
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_EQ(folder.Snapshot(), before);
}

TEST_F(CheckUpdateTest, InformationNotSignedByTheKeyOrNotReadableIsRefused)
{
    folder.Write(QStringLiteral("korvane"), "A");
    release.Add(QString(), QStringLiteral("korvane"), "B");
    const QByteArray document = release.Document();
    const auto before = folder.Snapshot();

    struct Case {
        const char* what;
        // Gets the settings as well, so that a case can change where the information is looked for
        // and not just what the server holds.
        std::function<void(UpdateSettings&)> publish;
    } cases[] = {
        {"no signature", [&](UpdateSettings&) { server.Publish(INFO_PATH, document); }},
        {"signed with another key",
         [&](UpdateSettings&) {
             server.Publish(INFO_PATH, document);
             // A temporary TestKey makes its own key pair, so this signature is valid but does not
             // fit the public key in the settings.
             server.Publish(SIGNATURE_PATH, TestKey().Sign(document));
         }},
        {"changed after signing",
         [&](UpdateSettings&) {
             server.Publish(SIGNATURE_PATH, key.Sign(document));
             // The copy is altered after the original was signed. The replacement relies on the
             // document naming version B; without that text nothing would change and the case
             // would test nothing.
             server.Publish(INFO_PATH, QByteArray(document).replace("<Version>B", "<Version>C"));
         }},
        {"the signature of another document",
         [&](UpdateSettings&) {
             server.Publish(INFO_PATH, document);
             // The right key, but over the document for version C, so the signature must be
             // checked against the very bytes received.
             server.Publish(SIGNATURE_PATH, key.Sign(release.Document(QStringLiteral("C"))));
         }},
        {"signed but not XML", [&](UpdateSettings&) { PublishSigned("version B, trust me"); }},
        {"signed but another root", [&](UpdateSettings&) { PublishSigned("<Service><Version>B</Version></Service>"); }},
        {"no document", [&](UpdateSettings&) { server.Publish(SIGNATURE_PATH, key.Sign(document)); }},
        {"no server",
         [&](UpdateSettings& settings) {
             // The server holds a valid pair, so the unreachable address is the one thing wrong in
             // this case.
             PublishSigned(document);
             settings.infoUrl = QStringLiteral("http://127.0.0.1:1/UpdateInfo.xml");
         }},
    };
    for (const Case& c : cases) {
        // Clears what the last case left. A leftover signature, for example, would turn "no
        // signature" into a valid pair.
        server.Withdraw(INFO_PATH);
        server.Withdraw(SIGNATURE_PATH);
        UpdateSettings settings = Settings();
        // Runs after the settings are made, because the last case overwrites their address.
        c.publish(settings);
        RecordingNotifier notifier;
        EXPECT_EQ(CheckUpdate(settings), UPDATE_FAILED_TO_GET_FILE_INFO) << c.what;
        EXPECT_TRUE(notifier.Messages().empty()) << c.what;
    }
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_EQ(folder.Snapshot(), before);
}

// The entries try absolute paths, parent folders in both slash forms, empty or dot names, and
// links. Folder and name have to be judged together: "Plugin/" with "../../evil.so" ends one level
// above the program folder, although the folder part alone looks harmless.
TEST_F(CheckUpdateTest, EntriesLeavingTheProgramFolderAreRefusedWithTheWholeUpdate)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString outsidePath = outside.path() + '/';

    struct Case {
        const char* what;
        QString dir;
        QString name;
        std::function<void(ProgramFolder&)> prepare;
    } cases[] = {
        {"absolute path", QString(), outsidePath + "evil.so", {}},
        {"absolute folder", outsidePath, QStringLiteral("evil.so"), {}},
        {"parent folder", QStringLiteral("../"), QStringLiteral("evil.so"), {}},
        {"parent folder, Windows form", QStringLiteral("..\\"), QStringLiteral("evil.so"), {}},
        {"climbing out midway", QStringLiteral("Plugin/../../"), QStringLiteral("evil.so"), {}},
        {"a name that climbs", QStringLiteral("Plugin/"), QStringLiteral("../../evil.so"), {}},
        {"no file name", QStringLiteral("Plugin\\"), QString(), {}},
        {"the folder itself", QStringLiteral("Plugin/"), QStringLiteral("."), {}},
        {"through a linked folder", QStringLiteral("Linked/"), QStringLiteral("evil.so"),
         [&](ProgramFolder& f) { QFile::link(outside.path(), f.Abs(QStringLiteral("Linked"))); }},
        {"a file linked outside", QString(), QStringLiteral("evil.so"),
         [&](ProgramFolder& f) { QFile::link(outsidePath + "evil.so", f.Abs(QStringLiteral("evil.so"))); }},
        {"an update folder linked outside", QString(), QStringLiteral("evil.so"),
         [&](ProgramFolder& f) { QFile::link(outside.path(), f.Abs(QStringLiteral("Update"))); }},
        {"a backup folder linked outside", QString(), QStringLiteral("evil.so"),
         [&](ProgramFolder& f) { QFile::link(outside.path(), f.Abs(QStringLiteral("Backup"))); }},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so that a link made for one does not remain for the next.
        ProgramFolder program;
        program.Write(QStringLiteral("korvane"), "A");
        // Most cases have no preparation, and calling an empty std::function would throw.
        if (c.prepare)
            c.prepare(program);
        TestRelease escaping(server);
        // An acceptable entry goes in beside the bad one. The unchanged folder then shows that one
        // bad entry stops the whole update, not just itself.
        escaping.Add(QString(), QStringLiteral("korvane"), "B");
        escaping.Add(c.dir, c.name, "evil");
        PublishSigned(escaping.Document());
        // Taken after prepare, so the links it made belong to the expected state.
        const auto before = program.Snapshot();

        UpdateSettings settings = Settings();
        settings.programFolder = program.Path();
        RecordingNotifier notifier;
        EXPECT_EQ(CheckUpdate(settings), UPDATE_FAILED_TO_GET_FILE_INFO) << c.what;
        EXPECT_TRUE(notifier.Messages().empty()) << c.what;
        EXPECT_EQ(program.Snapshot(), before) << c.what;
        // Catches a write that went through a link, which the snapshot of the program folder need
        // not show.
        EXPECT_TRUE(QDir(outside.path()).isEmpty()) << c.what;
    }
    EXPECT_EQ(FileRequests(), 0);
}

TEST_F(CheckUpdateTest, AnAcceptedUpdateReplacesTheChangedFilesAndTheScriptBringsTheOldOnesBack)
{
    folder.Write(QStringLiteral("korvane"), "program A");
    // Makes the old program executable, so that the check after the update shows whether its
    // replacement can still be run.
    QFile::setPermissions(folder.Abs(QStringLiteral("korvane")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    folder.Write(QStringLiteral("Plugin/Defriend.so"), "plug-in A");
    folder.Write(QStringLiteral("readme.txt"), "the same in A and B");
    // The state that the restore script has to bring back at the end of the test.
    const auto releaseA = folder.Snapshot();

    release.Add(QString(), QStringLiteral("korvane"), "program B");
    // The backslash is the Windows form; the file must still replace Plugin/Defriend.so.
    release.Add(QStringLiteral("Plugin\\"), QStringLiteral("Defriend.so"), "plug-in B");
    release.Add(QString(), QStringLiteral("readme.txt"), "the same in A and B");
    release.Add(QStringLiteral("Plugin/"), QStringLiteral("New.so"), "new in B");
    PublishSigned(release.Document());
    RecordingNotifier notifier;

    ASSERT_EQ(UpdateInBackground(), UpdateOutcome::Updated);

    const std::vector<MessageRequest> messages = notifier.Messages();
    // The question comes first and the notice of completion second. The recorder was built without
    // an answer, and the update goes ahead with it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, Question(QStringLiteral("B")));
    EXPECT_EQ(messages[1].text, QStringLiteral("更新完毕，重启本程序后生效"));
    EXPECT_EQ(messages[1].icon, MessageIcon::None);

    EXPECT_EQ(folder.Read(QStringLiteral("korvane")), "program B");
    EXPECT_TRUE(QFileInfo(folder.Abs(QStringLiteral("korvane"))).isExecutable());
    EXPECT_EQ(folder.Read(QStringLiteral("Plugin/Defriend.so")), "plug-in B");
    EXPECT_EQ(folder.Read(QStringLiteral("Plugin/New.so")), "new in B");
    EXPECT_EQ(folder.Read(QStringLiteral("readme.txt")), "the same in A and B");
    // The old files are set aside, the current one is neither fetched nor touched.
    EXPECT_EQ(folder.Read(QStringLiteral("Update/korvane.bak")), "program A");
    EXPECT_EQ(folder.Read(QStringLiteral("Update/Plugin/Defriend.so.bak")), "plug-in A");
    // New.so replaced nothing, so there is no old file to set aside.
    EXPECT_FALSE(folder.Exists(QStringLiteral("Update/Plugin/New.so.bak")));
    EXPECT_FALSE(folder.Exists(QStringLiteral("Update/readme.txt")));
    // Entries count from 0 in the order they were added, so 2 is readme.txt. Its contents match
    // the release, so it must not be fetched.
    EXPECT_EQ(server.Requests(release.FilePath(2)), 0);
    EXPECT_EQ(folder.Read(QStringLiteral("Backup/korvane")), "program A");
    EXPECT_EQ(folder.Read(QStringLiteral("Backup/Plugin/Defriend.so")), "plug-in A");
    EXPECT_FALSE(folder.Exists(QStringLiteral("Backup/readme.txt")));
    EXPECT_FALSE(folder.Exists(QStringLiteral("Backup/Plugin/New.so")));

    // Started from elsewhere, the restore script still finds its files.
    QProcess restore;
    restore.setWorkingDirectory(QDir::tempPath());
    restore.start(QStringLiteral("sh"), {folder.Abs(QStringLiteral("Backup/Restore.sh"))});
    // The script ends by reading a line from its input. Closing the channel gives it the end of
    // input, so it finishes instead of waiting for a key.
    restore.closeWriteChannel();
    ASSERT_TRUE(restore.waitForFinished(60000));
    EXPECT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();

    // Equality also demands that New.so is gone, as release A did not have it, and that the file
    // modes are back, as a snapshot records them with the contents.
    EXPECT_EQ(folder.ProgramFiles(), releaseA);
}

// With no entries the update still counts as done, and it leaves a Backup folder whose script has
// nothing to restore.
TEST_F(CheckUpdateTest, AnEmptyFileListReportsTheUpdateWithAnEmptyRestoreScript)
{
    folder.Write(QStringLiteral("korvane"), "A");
    auto expected = folder.Snapshot();
    PublishSigned(UpdateDocument(QStringLiteral("B"), QStringLiteral("release notes"), {}));
    RecordingNotifier notifier;

    ASSERT_EQ(UpdateInBackground(), UpdateOutcome::Updated);
    EXPECT_EQ(notifier.Texts(), (std::vector<QString>{Question(QStringLiteral("B")),
                                                      QStringLiteral("更新完毕，重启本程序后生效")}));
    const QByteArray script = folder.Read(QStringLiteral("Backup/Restore.sh"));
    // retry is empty on the first pass, so the script sleeps only before a repeat. With no files
    // to move back, break follows at once and the loop runs a single time.
    EXPECT_EQ(script,
              "#!/bin/sh\n"
              "cd -- \"$(dirname -- \"$0\")\" || exit 1\n"
              "retry=\n"
              "while :; do\n"
              "[ -z \"$retry\" ] || sleep 1; retry=1\n"
              "break\n"
              "done\n"
              "printf '%s' '请按回车键继续. . .'\n"
              "read -r _ || :\n");
    expected[QStringLiteral("Backup")] = "folder";
    // The mode is read from the file itself, so this comparison fixes the script's text but not
    // its permissions.
    expected[QStringLiteral("Backup/Restore.sh")] =
        script + " mode " + QByteArray::number(int(QFileInfo(folder.Abs(QStringLiteral("Backup/Restore.sh"))).permissions()), 16);
    // The two Backup entries are the whole difference, so a leftover Update folder would fail
    // here.
    EXPECT_EQ(folder.Snapshot(), expected);
}

// Without settings the deployment's addresses and the project's own key apply.
TEST_F(CheckUpdateTest, TheDeploymentsAddressesAndTheProjectsKeyAreTheDefaults)
{
    QTemporaryDir deployment;
    {
        // The inner block closes the file, so its contents are on disk before LoadDeployment reads
        // them.
        QFile service(deployment.filePath(QStringLiteral("service.xml")));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Service>\n"
                                     "<UpdateInfoUrl>%1</UpdateInfoUrl>\n"
                                     "<UpdatePackageUrl>%2</UpdatePackageUrl>\n</Service>\n")
                          .arg(server.Url(INFO_PATH), server.Url(QStringLiteral("/Korvane.zip")))
                          .toUtf8());
    }
    ASSERT_TRUE(CServiceSettings::GetInstance().LoadDeployment(deployment.path()));
    const UpdateSettings defaults = DefaultUpdateSettings();
    EXPECT_EQ(defaults.infoUrl, server.Url(INFO_PATH));
    EXPECT_EQ(defaults.publicKey, UpdatePublicKey());
    // The program's files lie beside the program file, its data in the working folder.
    EXPECT_EQ(defaults.programFolder, QFileInfo(QStringLiteral(KORVANE_BIN_DIR)).canonicalFilePath());
    EXPECT_EQ(defaults.dataFolder, QStringLiteral("."));
    EXPECT_TRUE(defaults.replacesProgramFiles);

    // Signed with a key that is not the project's: read, and refused.
    PublishSigned(release.Document());
    RecordingNotifier notifier;
    // The single request counted below shows that the default address was used, and the result
    // shows that the signature did not pass with the project's key.
    EXPECT_EQ(CheckUpdate(), UPDATE_FAILED_TO_GET_FILE_INFO);
    EXPECT_EQ(server.Requests(INFO_PATH), 1);

    std::vector<QString> opened;
    SetUrlOpener([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    ManuallyUpdate();
    // The opener holds a reference to the local list, so it is removed before the test ends.
    SetUrlOpener({});
    EXPECT_EQ(opened, std::vector<QString>{server.Url(QStringLiteral("/Korvane.zip"))});
    // These settings are shared by the whole process; without another load they would go on naming
    // this test's server.
    CServiceSettings::GetInstance().LoadDeployment(QDir::tempPath() + QStringLiteral("/no-such-folder"));
}

}  // namespace
