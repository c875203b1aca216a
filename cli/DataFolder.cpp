/*
 * Makes the chosen data folder the working directory of the process and loads the settings from
 * there. The first OpenDataFolder only picks the folder and passes it to the second, which does
 * the work: make or find the folder, enter it, load the service settings, run the start-up steps,
 * warn of damaged files. The order matters, since the service settings are read from "." and so
 * need the folder entered first. Afterwards every relative path resolves against the data folder.
 */
#include "DataFolder.h"

#include "CommandLine.h"
#include "Console.h"
#include "ExitCodes.h"

#include <base/DataFolderChoice.h>
#include <base/Session.h>

#include <forumlink/ServiceSettings.h>

#include <base/CurrentUser.h>

#include <QDir>
#include <QFileInfo>

namespace {

// What a damaged file means for the commands, and where what it held is.
QString DamagedFileText(const DamagedSettingsFile& damaged)
{
    // The sentence grows in three parts: what the damage means, where the old content is, and the
    // command that mends it.
    QString text = QStringLiteral("\"") + damaged.file + QStringLiteral("\" is damaged and could not be read");
    switch (damaged.kind) {
    case DamagedSettingsFile::GLOBAL:
        text += QStringLiteral(", so no account is in use");
        break;
    case DamagedSettingsFile::COOKIE:
        text += QStringLiteral(", so the account \"") + CurrentUserName() + QStringLiteral("\" has no login");
        break;
    case DamagedSettingsFile::ACCOUNT:
    case DamagedSettingsFile::CACHE:
    case DamagedSettingsFile::PLAN:
        text += QStringLiteral(", so its defaults are used");
        break;
    }
    // An empty copy path means that the damaged file could not be copied.
    text += damaged.copy.isEmpty()
                ? QStringLiteral("; no copy of it could be made, so it is left as it is")
                : QStringLiteral("; what it held is kept in \"") + damaged.copy + QLatin1Char('"');
    switch (damaged.kind) {
    case DamagedSettingsFile::GLOBAL:
        text += QStringLiteral(" (choose the account again: korvane-cli account use NAME)");
        break;
    case DamagedSettingsFile::COOKIE:
        text += QStringLiteral(" (add the account again: korvane-cli account add ") + CurrentUserName() +
                QLatin1Char(')');
        break;
    // Files replaced by their defaults need no command from the user.
    default:
        break;
    }
    return text;
}

}  // namespace

int OpenDataFolder(const ParsedCommand& command, CConsole& console, FolderUse use, bool needsService)
{
    // Without --data-dir the value is an empty string.
    const DataFolderChoice choice = ChooseDataFolder(command.Value(DATA_DIR_OPTION.name));
    switch (choice.source) {
    case DataFolderSource::WORKING_DIRECTORY:
        return OpenDataFolder(QStringLiteral("."), console, use, needsService);
    case DataFolderSource::USER_DATA_HOME:
        if (choice.folder.isEmpty()) {
            console.Error(QStringLiteral("no data folder: neither XDG_DATA_HOME nor HOME names an absolute folder "
                                         "(--data-dir DIR names one)"));
            return EXIT_FAILED;
        }
        // The user's own folder is made on first start, whatever the command.
        return OpenDataFolder(choice.folder, console, FolderUse::WRITE, needsService);
    case DataFolderSource::COMMAND_LINE:
    case DataFolderSource::ENVIRONMENT:
        break;
    }
    // A folder the user named keeps the caller's use, so a reading command reports a mistyped path
    // instead of making it.
    return OpenDataFolder(choice.folder, console, use, needsService);
}

int OpenDataFolder(const QString& folder, CConsole& console, FolderUse use, bool needsService)
{
    if (!QFileInfo(folder).isDir()) {
        // READ ends the test before mkpath runs; for WRITE, mkpath makes missing parent folders as
        // well.
        if (use == FolderUse::READ || !QDir().mkpath(folder)) {
            console.Error(QStringLiteral("the data folder \"") + folder +
                          (use == FolderUse::READ ? QStringLiteral("\" does not exist") : QStringLiteral("\" cannot be made")));
            return EXIT_FAILED;
        }
    }
    if (!QDir::setCurrent(folder)) {
        console.Error(QStringLiteral("cannot enter the data folder \"") + folder + QLatin1Char('"'));
        return EXIT_FAILED;
    }
    QString problem;
    // The settings are loaded for every command, but a failure stops only those that need the
    // service; the others go on without a message.
    if (!CServiceSettings::GetInstance().LoadDeployment(QStringLiteral("."), &problem) && needsService) {
        console.Error(problem);
        return EXIT_FAILED;
    }
    PrepareStartup();
    LoadStartupSettings();
    // Damage is only a warning: the command still gets EXIT_OK and runs.
    for (const DamagedSettingsFile& damaged : KeepDamagedSettingsFiles())
        console.Warning(DamagedFileText(damaged));
    return EXIT_OK;
}
