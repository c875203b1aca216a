#pragma once
// Which data folder a program uses when it is started. The base folder is the
// working directory, and --data-dir (or KORVANE_DATA_DIR) names another; an
// installed program started without either, as from a desktop menu whose
// working directory is the home folder, keeps its files in the user's data
// folder, $XDG_DATA_HOME/korvane. A portable folder (the programs and their
// data together, as in the build folder) stays in the working directory.
// Whether a program is installed: IsInstalledProgram (update/Update.h), the
// check by which the updater leaves an installation's files alone.

#include <QProcessEnvironment>
#include <QString>

enum class DataFolderSource {
    COMMAND_LINE,       // --data-dir
    ENVIRONMENT,        // KORVANE_DATA_DIR
    USER_DATA_HOME,     // an installed program's $XDG_DATA_HOME/korvane, made on first start
    WORKING_DIRECTORY,  // a portable folder: where it was started
};

struct DataFolderChoice {
    // Empty for WORKING_DIRECTORY, and for USER_DATA_HOME when neither
    // XDG_DATA_HOME nor HOME names an absolute folder (there is none to use).
    QString folder;
    DataFolderSource source = DataFolderSource::WORKING_DIRECTORY;
};

// commandLineFolder: the value of --data-dir, empty when not given.
DataFolderChoice ChooseDataFolder(const QString& commandLineFolder, bool installed,
                                  const QProcessEnvironment& environment);
// The same for this process: its program file and its environment.
DataFolderChoice ChooseDataFolder(const QString& commandLineFolder);
