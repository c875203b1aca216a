#pragma once
// Entering the data folder a command works on, the way the desktop program
// starts in it: --data-dir (or the working directory) becomes the working
// directory, the service settings are read from it, and the program's
// windowless start-up steps run.

#include <QString>

class CConsole;
class ParsedCommand;

enum class FolderUse {
    READ,   // the folder must exist
    WRITE,  // the folder is made when missing
};

// EXIT_OK, or the exit code after the error was shown. needsService: the
// command talks to the service, so unreadable service settings stop it
// (rather than sending the account's cookie to the public defaults).
int OpenDataFolder(const ParsedCommand& command, CConsole& console, FolderUse use, bool needsService);
int OpenDataFolder(const QString& folder, CConsole& console, FolderUse use, bool needsService);
