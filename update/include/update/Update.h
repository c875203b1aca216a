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

// This build's version; a published version counts as an update when it
// differs in any way (older ones included).
extern const QString UPDATE_CURRENT_VERSION;

struct UpdateSettings {
    // Address of the update information document.
    QString infoUrl;
    // Address of the full program package, opened by ManuallyUpdate.
    QString packageUrl;
    // The folder whose files are replaced; "Update/" and "Backup/" are made in it.
    QString programFolder = QStringLiteral(".");
    // Raw 32-byte Ed25519 public key the information must be signed with.
    QByteArray publicKey;
    // Called on the update thread when the background update has ended.
    std::function<void(UpdateOutcome)> onFinished;
};

// The deployment's addresses (service settings UpdateInfoUrl and
// UpdatePackageUrl, read now), the working folder and the project's key.
UpdateSettings DefaultUpdateSettings();

// The project's public key (build setting KORVANE_UPDATE_PUBLIC_KEY), 32 bytes;
// empty when the build setting is malformed, so that nothing verifies.
QByteArray UpdatePublicKey();

// Downloads and verifies the update information and compares versions. On a
// different version it asks the user; unless he answers No, the update runs on
// a detached thread of its own, which shows its messages from there.
CheckUpdateResult CheckUpdate();
CheckUpdateResult CheckUpdate(const UpdateSettings& settings);

// Opens the address of the full package with the desktop's URL handler.
void ManuallyUpdate();
void ManuallyUpdate(const UpdateSettings& settings);
