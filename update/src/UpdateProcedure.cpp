#include <update/UpdateProcedure.h>

#include "RestoreScript.h"
#include "UpdateFiles.h"
#include "UpdateMessages.h"

#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/PlatformHooks.h>

#include <QSet>

namespace {

void ShowError(const QString& text)
{
    ShowMessage(text, QString(), MessageIcon::Error);
}

// One changed file on its way in, as far as it got: what a rollback undoes.
struct ReplacedFile {
    QString path;
    bool oldMovedAside = false;
    bool newMovedIn = false;
};

class CUpdateRun {
public:
    CUpdateRun(const CUpdateInfo& info, const QString& programFolder)
        : m_files(*info.m_files), m_folders(programFolder)
    {
    }

    UpdateOutcome Run()
    {
        // Checked again here, right before anything is written: the folder
        // may have changed while the question was on the screen.
        if (const UpdateFileInfo* outside = FindEscapingEntry(m_files, m_folders)) {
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
            const QString path = file.RelativePath();
            // A path listed twice would be replaced twice, and the second
            // replacement would throw away the first one's saved old file.
            if (listed.contains(path))
                continue;
            listed.insert(path);

            if (FileMD5(m_folders.program + path) == file.md5)
                continue;
            m_changed.push_back(file);

            const QString downloaded = m_folders.update + path;
            if (FileMD5(downloaded) == file.md5)
                continue;   // left by an earlier attempt
            QByteArray bytes;
            if (HTTPGetRaw(file.url, &bytes) != REQUEST_OK || BytesMD5(bytes) != file.md5) {
                ShowError(UpdateMessages::DownloadError(path));
                return false;
            }
            if (!CreateDir(FolderOf(downloaded)) || !WriteWholeFile(downloaded, bytes)) {
                ShowError(UpdateMessages::OpenError(downloaded));
                return false;
            }
        }
        return true;
    }

    bool BackUpChangedFiles()
    {
        if (!CreateDir(m_folders.backup))
            return false;
        CRestoreScript script;
        for (const UpdateFileInfo& file : m_changed) {
            const QString path = file.RelativePath();
            const QString programFile = m_folders.program + path;
            if (PathExists(programFile)) {
                const QString saved = m_folders.backup + path;
                if (!CreateDir(FolderOf(saved)) || !CopyFileOver(programFile, saved))
                    return false;
                script.AddRestoreLine(path);
            } else {
                script.AddDeleteLine(path);
            }
        }
        return WriteWholeFile(m_folders.backup + QStringLiteral("Restore.sh"), script.Text(), true);
    }

    UpdateOutcome ReplaceChangedFiles(bool backedUp)
    {
        std::vector<ReplacedFile> replaced;
        for (const UpdateFileInfo& file : m_changed) {
            ReplacedFile step{file.RelativePath()};
            const QString programFile = m_folders.program + step.path;
            const QString newFile = m_folders.update + step.path;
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
            const QString programFile = m_folders.program + it->path;
            const QString newFile = m_folders.update + it->path;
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
    const UpdateFolders m_folders;
    std::vector<UpdateFileInfo> m_changed;
};

}  // namespace

UpdateOutcome RunUpdate(const CUpdateInfo& info, const QString& programFolder)
{
    return CUpdateRun(info, programFolder).Run();
}
