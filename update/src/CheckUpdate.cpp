#include <update/Update.h>

#include <update/UpdateSignature.h>

#include "UpdateFiles.h"
#include "UpdateMessages.h"

#include <forumlink/ServiceSettings.h>
#include <helper/HTTPHelper.h>
#include <helper/PlatformHooks.h>
#include <helper/ThreadHelper.h>

#include <memory>
#include <system_error>
#include <thread>

const QString UPDATE_CURRENT_VERSION = QStringLiteral(KORVANE_UPDATE_VERSION);

QByteArray UpdatePublicKey()
{
    return DecodeUpdatePublicKey(QByteArrayLiteral(KORVANE_UPDATE_PUBLIC_KEY));
}

UpdateSettings DefaultUpdateSettings()
{
    UpdateSettings settings;
    settings.infoUrl = *Service().m_updateInfoUrl;
    settings.packageUrl = *Service().m_updatePackageUrl;
    settings.publicKey = UpdatePublicKey();
    settings.programFolder = ProgramFileFolder();
    settings.dataFolder = QStringLiteral(".");
    settings.replacesProgramFiles = !KORVANE_PACKAGED && !IsInstalledProgram(settings.programFolder);
    return settings;
}

namespace {

QString DataFolderOf(const UpdateSettings& settings)
{
    return settings.dataFolder.isEmpty() ? settings.programFolder : settings.dataFolder;
}

// The information counts only when the project signed these very bytes.
std::unique_ptr<CUpdateInfo> DownloadUpdateInfo(const UpdateSettings& settings)
{
    QByteArray document;
    QByteArray signature;
    if (HTTPGetRaw(settings.infoUrl, &document) != REQUEST_OK
        || HTTPGetRaw(settings.infoUrl + QStringLiteral(".sig"), &signature) != REQUEST_OK
        || !VerifyUpdateSignature(document, signature, settings.publicKey))
        return nullptr;
    auto info = std::make_unique<CUpdateInfo>();
    if (!info->LoadFromString(document.constData(), static_cast<size_t>(document.size())))
        return nullptr;
    return info;
}

void StartUpdateThread(std::unique_ptr<CUpdateInfo> info, const UpdateSettings& settings)
{
    try {
        // Detached: the update must go on while the caller returns to the
        // user; the thread owns its information and frees it at the end.
        std::thread([info = std::move(info), programFolder = settings.programFolder,
                     dataFolder = DataFolderOf(settings), onFinished = settings.onFinished] {
            if (!CoInitializeHelper())
                return;
            const UpdateOutcome outcome = RunUpdate(*info, programFolder, dataFolder);
            CoUninitializeHelper();
            if (onFinished)
                onFinished(outcome);
        }).detach();
    } catch (const std::system_error&) {
        ShowMessage(UpdateMessages::ThreadFailed(), QString(), MessageIcon::Error);
    }
}

}  // namespace

CheckUpdateResult CheckUpdate()
{
    return CheckUpdate(DefaultUpdateSettings());
}

CheckUpdateResult CheckUpdate(const UpdateSettings& settings)
{
    std::unique_ptr<CUpdateInfo> info = DownloadUpdateInfo(settings);
    if (!info)
        return UPDATE_FAILED_TO_GET_FILE_INFO;
    if (*info->m_version == UPDATE_CURRENT_VERSION)
        return UPDATE_NO_UPDATE;

    MessageRequest question;
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    // Without someone to ask (the command-line program) nothing happens.
    question.defaultAnswer = MessageAnswer::No;
    if (!settings.replacesProgramFiles) {
        // The package manager installs the new version; the page tells how.
        question.text = UpdateMessages::DownloadPageQuestion(*info->m_version, *info->m_updateLog);
        if (ShowMessage(question) != MessageAnswer::No)
            ManuallyUpdate(settings);
        return UPDATE_HAS_UPDATE;
    }
    // A release that cannot be installed without writing outside the
    // program folder is not offered at all.
    if (FindEscapingEntry(*info->m_files, UpdateRoots(settings.programFolder, DataFolderOf(settings))))
        return UPDATE_FAILED_TO_GET_FILE_INFO;

    question.text = UpdateMessages::Question(*info->m_version, *info->m_updateLog);
    if (ShowMessage(question) != MessageAnswer::No)
        StartUpdateThread(std::move(info), settings);
    return UPDATE_HAS_UPDATE;
}

void ManuallyUpdate()
{
    ManuallyUpdate(DefaultUpdateSettings());
}

void ManuallyUpdate(const UpdateSettings& settings)
{
    OpenURL(settings.packageUrl);
}
