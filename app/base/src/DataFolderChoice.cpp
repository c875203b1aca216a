/*
 * Picks the data folder from the first source that has a value: the command line, then
 * KORVANE_DATA_DIR, then the working directory for a program that is not installed, and last a
 * folder under the user's data home. The path is empty both for the working directory and when no
 * home is found, so a caller must look at the source to tell the two apart.
 */
#include <base/DataFolderChoice.h>

#include <update/Update.h>

#include <QDir>

namespace {

// XDG: a relative value is invalid and is ignored.
QString AbsoluteOrEmpty(const QString& path)
{
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

}  // namespace

DataFolderChoice ChooseDataFolder(const QString& commandLineFolder, bool installed,
                                  const QProcessEnvironment& environment)
{
    if (!commandLineFolder.isEmpty())
        return {commandLineFolder, DataFolderSource::COMMAND_LINE};
    const QString named = environment.value(QStringLiteral("KORVANE_DATA_DIR"));
    if (!named.isEmpty())
        return {named, DataFolderSource::ENVIRONMENT};
    if (!installed)
        return {QString(), DataFolderSource::WORKING_DIRECTORY};

    QString dataHome = AbsoluteOrEmpty(environment.value(QStringLiteral("XDG_DATA_HOME")));
    if (dataHome.isEmpty()) {
        const QString home = AbsoluteOrEmpty(environment.value(QStringLiteral("HOME")));
        if (!home.isEmpty())
            dataHome = home + QStringLiteral("/.local/share");
    }
    // Never the home folder itself or "/": without a home there is no folder to use.
    if (dataHome.isEmpty())
        return {QString(), DataFolderSource::USER_DATA_HOME};
    // cleanPath leaves a trailing slash only on a root, so XDG_DATA_HOME=/ gives /korvane and not
    // //korvane.
    if (dataHome.endsWith(QLatin1Char('/')))
        dataHome.chop(1);
    return {dataHome + QStringLiteral("/korvane"), DataFolderSource::USER_DATA_HOME};
}

DataFolderChoice ChooseDataFolder(const QString& commandLineFolder)
{
    return ChooseDataFolder(commandLineFolder, IsInstalledProgram(ProgramFileFolder()),
                            QProcessEnvironment::systemEnvironment());
}
