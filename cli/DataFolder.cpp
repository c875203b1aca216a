#include "DataFolder.h"

#include "CommandLine.h"
#include "Console.h"
#include "ExitCodes.h"

#include <base/Session.h>

#include <forumlink/ServiceSettings.h>

#include <QDir>
#include <QFileInfo>

int OpenDataFolder(const ParsedCommand& command, CConsole& console, FolderUse use, bool needsService)
{
    return OpenDataFolder(command.Value(DATA_DIR_OPTION.name, QStringLiteral(".")), console, use, needsService);
}

int OpenDataFolder(const QString& folder, CConsole& console, FolderUse use, bool needsService)
{
    if (!QFileInfo(folder).isDir()) {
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
    if (!CServiceSettings::GetInstance().LoadDeployment(QStringLiteral("."), &problem) && needsService) {
        console.Error(problem);
        return EXIT_FAILED;
    }
    PrepareStartup();
    LoadStartupSettings();
    return EXIT_OK;
}
