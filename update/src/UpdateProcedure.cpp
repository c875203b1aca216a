#include <update/UpdateProcedure.h>

#include "RestoreScript.h"
#include "UpdateFiles.h"
#include "UpdateMessages.h"

#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/PlatformHooks.h>

#include <QSet>

#include <map>

namespace {

void ShowError(const QString& text)
{
    ShowMessage(text, QString(), MessageIcon::Error);
}

// One changed file on its way in, as far as it got: what a rollback undoes.
struct ReplacedFile {
    UpdateRoots::Place place;
    bool oldMovedAside = false;
    bool newMovedIn = false;
};

class CUpdateRun {
public:
    CUpdateRun(const CUpdateInfo& info, const QString& programFolder, const QString& dataFolder)
        : m_files(*info.m_files), m_roots(programFolder, dataFolder)
    {
    }

    UpdateOutcome Run()
    {
        // Checked again here, right before anything is written: the folder
        // may have changed while the question was on the screen.
        if (const UpdateFileInfo* outside = FindEscapingEntry(m_files, m_roots)) {
            ShowError(UpdateMessages::OutsideProgramFolder(outside->RelativePath()));
            return UpdateOutcome::Refused;
        }
        if (!DownloadChangedFiles())
            return UpdateOutcome::DownloadFailed;
        const bool backedUp = BackUpChangedFiles();
        if (!backedUp)
            ShowError(UpdateMessages::BackupFailed());
        const UpdateOutcome outcome = ReplaceChangedFiles(backedUp);
        if (outcome == UpdateOutcome::Updated)
            ShowMessage(UpdateMessages::Updated());
        return outcome;
    }

private:
    bool DownloadChangedFiles()
    {
        QSet<QString> listed;
        for (const UpdateFileInfo& file : m_files) {
            const UpdateRoots::Place place = m_roots.Of(file);
            const QString target = place.folders->root + place.path;
            // A path listed twice would be replaced twice, and the second
            // replacement would throw away the first one's saved old file.
            if (listed.contains(target))
                continue;
            listed.insert(target);

            if (FileMD5(target) == file.md5)
                continue;
            m_changed.push_back(place);

            const QString downloaded = place.folders->update + place.path;
            if (FileMD5(downloaded) == file.md5)
                continue;   // left by an earlier attempt
            QByteArray bytes;
            if (HTTPGetRaw(file.url, &bytes) != REQUEST_OK || BytesMD5(bytes) != file.md5) {
                ShowError(UpdateMessages::DownloadError(place.path));
                return false;
            }
            if (!CreateDir(FolderOf(downloaded)) || !WriteWholeFile(downloaded, bytes)) {
                ShowError(UpdateMessages::OpenError(downloaded));
                return false;
            }
        }
        return true;
    }

    // One restore script per root: the program folder always has one (an
    // update that changes nothing leaves an empty script), the data folder
    // when a plug-in changes.
    bool BackUpChangedFiles()
    {
        std::map<QString, CRestoreScript> scripts;
        scripts[m_roots.program.backup];
        for (const UpdateRoots::Place& place : m_changed) {
            const UpdateFolders& folders = *place.folders;
            CRestoreScript& script = scripts[folders.backup];
            const QString programFile = folders.root + place.path;
            if (PathExists(programFile)) {
                const QString saved = folders.backup + place.path;
                if (!CreateDir(FolderOf(saved)) || !CopyFileOver(programFile, saved))
                    return false;
                script.AddRestoreLine(place.path);
            } else {
                script.AddDeleteLine(place.path);
            }
        }
        for (const auto& [backup, script] : scripts) {
            if (!CreateDir(backup) || !WriteWholeFile(backup + QStringLiteral("Restore.sh"), script.Text(), true))
                return false;
        }
        return true;
    }

    UpdateOutcome ReplaceChangedFiles(bool backedUp)
    {
        std::vector<ReplacedFile> replaced;
        for (const UpdateRoots::Place& place : m_changed) {
            ReplacedFile step{place};
            const QString programFile = place.folders->root + place.path;
            const QString newFile = place.folders->update + place.path;
            const QString oldFile = newFile + QStringLiteral(".bak");

            if (PathExists(oldFile) && !RemoveFile(oldFile))
                return RollBack(UpdateMessages::MoveError(programFile), replaced, backedUp);
            if (PathExists(programFile)) {
                CopyPermissions(programFile, newFile);
                if (!MoveFile(programFile, oldFile))
                    return RollBack(UpdateMessages::MoveError(programFile), replaced, backedUp);
                step.oldMovedAside = true;
            }
            // A file of a folder the program does not have yet brings its folder.
            if (!CreateDir(FolderOf(programFile)) || !MoveFile(newFile, programFile)) {
                replaced.push_back(step);
                return RollBack(UpdateMessages::MoveError(newFile), replaced, backedUp);
            }
            step.newMovedIn = true;
            replaced.push_back(step);
        }
        return UpdateOutcome::Updated;
    }

    // Moves every file of this run back, newest first: the new ones into the
    // update folder (a later attempt reuses them), the old ones into place.
    UpdateOutcome RollBack(const QString& moveError, const std::vector<ReplacedFile>& replaced, bool backedUp)
    {
        QString failedSource;
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
            const QString programFile = it->place.folders->root + it->place.path;
            const QString newFile = it->place.folders->update + it->place.path;
            const QString oldFile = newFile + QStringLiteral(".bak");
            bool restored = true;
            if (it->newMovedIn)
                restored = MoveFile(programFile, newFile);
            QString source = programFile;
            if (it->oldMovedAside) {
                // Put over whatever is still there: the old file is what counts.
                restored = MoveFile(oldFile, programFile);
                source = oldFile;
            }
            if (!restored && failedSource.isEmpty())
                failedSource = source;
        }
        if (failedSource.isEmpty()) {
            ShowError(moveError + QStringLiteral("\r\n") + UpdateMessages::RolledBack());
            return UpdateOutcome::RolledBack;
        }
        ShowError(moveError + QStringLiteral("\r\n") + UpdateMessages::RollbackFailed(failedSource, backedUp));
        return UpdateOutcome::Incomplete;
    }

    const std::vector<UpdateFileInfo>& m_files;
    const UpdateRoots m_roots;
    std::vector<UpdateRoots::Place> m_changed;
};

}  // namespace

UpdateOutcome RunUpdate(const CUpdateInfo& info, const QString& programFolder, const QString& dataFolder)
{
    return CUpdateRun(info, programFolder, dataFolder).Run();
}

UpdateOutcome RunUpdate(const CUpdateInfo& info, const QString& folder)
{
    return RunUpdate(info, folder, folder);
}
