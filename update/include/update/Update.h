#pragma once
// Finding out whether a newer release is published, and replacing the
// changed program files in place when the user agrees.
//
// The update information is trusted only when its detached Ed25519 signature,
// published at the document's address + ".sig", verifies with the project's
// public key: the files it lists are program code.

#include <update/UpdateProcedure.h>

#include <QByteArray>
#include <QString>

#include <functional>

enum CheckUpdateResult {
    UPDATE_NO_UPDATE = 0,
    // A different version is published, whatever the user then answered.
    UPDATE_HAS_UPDATE = 1,
    // Not downloaded, not signed by the project, not readable, or listing a
    // file outside the program folder.
    UPDATE_FAILED_TO_GET_FILE_INFO = 2,
};

// The folder of the running program's file (not the working folder), absolute,
// without a trailing "/"; empty when the system does not tell.
QString ProgramFileFolder();

// Whether the program in programFolder lies in an installation: its private
// libraries are where an installation puts them, relative to its own folder
// (lib/korvane/ beside bin/, the path its RPATH names). Holds wherever an
// installed tree is unpacked; a build or portable folder never passes it.
bool IsInstalledProgram(const QString& programFolder);

// This build's version; a published version counts as an update when it
// differs in any way (older ones included).
extern const QString UPDATE_CURRENT_VERSION;

struct UpdateSettings {
    // Address of the update information document.
    QString infoUrl;
    // Address of the full program package, opened by ManuallyUpdate.
    QString packageUrl;
    // The folder whose program files are replaced; "Update/" and "Backup/"
    // are made in it.
    QString programFolder = QStringLiteral(".");
    // The data folder, whose "Plugin/" receives the release's plug-ins (with
    // an "Update/" and "Backup/" of its own when it is another folder);
    // empty: the program folder itself, as in a portable folder.
    QString dataFolder;
    // False where a package manager owns the program's files: a newer
    // version is then offered as its download page, and nothing is replaced.
    bool replacesProgramFiles = true;
    // Raw 32-byte Ed25519 public key the information must be signed with.
    QByteArray publicKey;
    // Called on the update thread when the background update has ended.
    std::function<void(UpdateOutcome)> onFinished;
};

// The deployment's addresses (service settings UpdateInfoUrl and
// UpdatePackageUrl, read now), the folder of the program file, the working
// folder as the data folder, and the project's key. An installed program, or
// any program of a build made for a package (KORVANE_PACKAGED), never
// replaces its files.
UpdateSettings DefaultUpdateSettings();

// The project's public key (build setting KORVANE_UPDATE_PUBLIC_KEY), 32 bytes;
// empty when the build setting is malformed, so that nothing verifies.
QByteArray UpdatePublicKey();

// Downloads and verifies the update information and compares versions. On a
// different version it asks the user; unless he answers No, the update runs on
// a detached thread of its own, which shows its messages from there, or, where
// the program's files are not to be replaced, the download page opens.
CheckUpdateResult CheckUpdate();
CheckUpdateResult CheckUpdate(const UpdateSettings& settings);

// Opens the address of the full package with the desktop's URL handler.
void ManuallyUpdate();
void ManuallyUpdate(const UpdateSettings& settings);
