#pragma once
// Where one update puts its files, and the few file operations it needs.
// Paths are QStrings with "/" separators; the operations never follow a
// symbolic link where they act on the link itself (existence, removal, moves).

#include <update/UpdateInfo.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct UpdateFolders {
    explicit UpdateFolders(const QString& folder);

    // Each ends with "/": the folder as given ("./" when empty), its
    // "Update/" and its "Backup/".
    QString root;
    QString update;
    QString backup;
};

// Where a release's files go. The program's own files belong to the program
// folder (the folder of the program file); the plug-ins, listed under
// "Plugin/" (any case, "plugin\" in documents written for Windows), belong to
// the data folder, whose Plugin/ the program loads them from. Each of the two
// has its own Update/ and Backup/; in a portable folder started where it lies
// they are one and the same.
struct UpdateRoots {
    UpdateRoots(const QString& programFolder, const QString& dataFolder);

    // One file's root and its path below it.
    struct Place {
        const UpdateFolders* folders;
        QString path;
    };
    Place Of(const UpdateFileInfo& file) const;

    UpdateFolders program;
    UpdateFolders data;
};

// The first entry whose file, downloaded copy, old copy or backup would lie
// outside its root: an absolute path, a ".." component, a path naming a
// folder, or an existing symbolic link on the way that leads out of the root
// or nowhere. Null when every entry stays inside.
const UpdateFileInfo* FindEscapingEntry(const std::vector<UpdateFileInfo>& files, const UpdateRoots& roots);

// True also for a symbolic link whose target is missing.
bool PathExists(const QString& path);
// The MD5 of the file's bytes as GetMD5_File writes it; nothing when the file
// cannot be opened for reading.
std::optional<QString> FileMD5(const QString& path);
QString BytesMD5(const QByteArray& bytes);
// Creates or replaces the file with exactly these bytes, or leaves it as it was.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, bool executable = false);
// Copies over an existing file; the copy gets the source's permissions.
bool CopyFileOver(const QString& from, const QString& to);
bool MoveFile(const QString& from, const QString& to);
bool RemoveFile(const QString& path);
// The replacement of an executable must stay executable.
void CopyPermissions(const QString& from, const QString& to);
// The folder part of a file path ("a/b/c" gives "a/b").
QString FolderOf(const QString& filePath);
