/*
 * Decides whether an update's file entries stay inside the program folder, and wraps the hashing,
 * copying, moving and removing that an update needs. An entry first passes a check of its text
 * alone, then a walk along the disk for each place its file will occupy. The operations report
 * failure through their results instead of throwing, so a caller can stop or roll back;
 * CopyPermissions alone gives no result.
 */
#include "UpdateFiles.h"

#include <helper/AtomicFile.h>
#include <helper/MD5.h>

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path Native(const QString& path)
{
    // Uses the bytes QFile itself uses for a name, so Qt calls and std::filesystem calls reach the
    // same file.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The checks that need no file system: a relative path of a file, never
// climbing out of the folder it is relative to.
bool IsPlainRelativeFile(const QString& path)
{
    // A zero character would end the path early in system calls, so the file reached would differ
    // from the text checked here.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return false;
    // The path is not empty, so split gives at least one part. "a/b/" ends in an empty part and
    // "a/." in ".": both name a folder.
    const QString& last = parts.back();
    return !last.isEmpty() && last != QStringLiteral(".");
}

// Every existing step of root + relativePath that is a symbolic link must
// resolve inside root; parts that do not exist yet will be made as real
// folders and files.
bool StaysInsideOnDisk(const QString& canonicalRoot, const QString& root, const QString& relativePath)
{
    // The closing slash keeps neighbours out: with root "/opt/app", a link to "/opt/app2/x" does
    // not start with "/opt/app/" and is refused.
    const QString rootPrefix = WithSlash(canonicalRoot);
    QString step = WithSlash(root);
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        step += part;
        const QFileInfo info(step);
        // Asked before exists(), which follows links and would report a dangling one as missing,
        // letting it pass as a path still to be made.
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty())   // dangling or looping: where it leads is unknown
                return false;
            if (target != canonicalRoot && !target.startsWith(rootPrefix))
                return false;
        } else if (!info.exists()) {
            // Nothing can lie below a missing step, so no further link is possible.
            return true;
        }
        step += QLatin1Char('/');
    }
    return true;
}

}  // namespace

// An empty folder gives "./", "./Update/" and "./Backup/". Initialisers run in declaration order
// and the last two read program, so it must be declared before them.
UpdateFolders::UpdateFolders(const QString& programFolder)
    : program(WithSlash(programFolder.isEmpty() ? QStringLiteral(".") : programFolder)),
      update(program + QStringLiteral("Update/")),
      backup(program + QStringLiteral("Backup/"))
{
}

const UpdateFileInfo* FindEscapingEntry(const std::vector<UpdateFileInfo>& files,
                                        const UpdateFolders& folders)
{
    // Empty when the folder does not exist; the first entry is then returned, because no link
    // could be compared with the root.
    const QString canonicalRoot = QFileInfo(folders.program).canonicalFilePath();
    for (const UpdateFileInfo& file : files) {
        const QString path = file.RelativePath();
        // Must come before the disk walk, which does not look for ".." itself.
        if (!IsPlainRelativeFile(path) || canonicalRoot.isEmpty())
            return &file;
        // "Update/" and "Backup/" themselves may be links, so each place the
        // entry's file goes is checked from the program folder down.
        const QString places[] = {path, QStringLiteral("Update/") + path,
                                  QStringLiteral("Update/") + path + QStringLiteral(".bak"),
                                  QStringLiteral("Backup/") + path};
        for (const QString& place : places) {
            if (!StaysInsideOnDisk(canonicalRoot, folders.program, place))
                return &file;
        }
    }
    return nullptr;
}

bool PathExists(const QString& path)
{
    std::error_code error;
    // symlink_status looks at the link, not its target. A lookup that fails for another reason,
    // such as a folder that may not be searched, also gives false.
    return fs::symlink_status(Native(path), error).type() != fs::file_type::not_found && !error;
}

std::optional<QString> FileMD5(const QString& path)
{
    QFile file(path);
    // An empty optional equals no MD5 text, so a missing file compares as changed.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return GetMD5_File(file);
}

QString BytesMD5(const QByteArray& bytes)
{
    CMD5 md5;
    md5.GenerateMD5(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return md5.ToString();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    // Octal 0111 is the execute bit for owner, group and others.
    return WriteFileAtomically(path, bytes, executable ? 0111 : 0);
}

bool CopyFileOver(const QString& from, const QString& to)
{
    std::error_code error;
    return fs::copy_file(Native(from), Native(to), fs::copy_options::overwrite_existing, error) && !error;
}

bool MoveFile(const QString& from, const QString& to)
{
    std::error_code error;
    // An existing target file is replaced, which a rollback relies on to put an old file over a
    // new one. A move to another file system fails.
    fs::rename(Native(from), Native(to), error);
    return !error;
}

bool RemoveFile(const QString& path)
{
    std::error_code error;
    // False also when nothing was there to remove, so callers test PathExists first.
    return fs::remove(Native(path), error) && !error;
}

void CopyPermissions(const QString& from, const QString& to)
{
    std::error_code error;
    // Must run while the old file is still in place, before it is moved aside.
    const fs::file_status status = fs::status(Native(from), error);
    if (!error)
        fs::permissions(Native(to), status.permissions(), fs::perm_options::replace, error);
}

QString FolderOf(const QString& filePath)
{
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    // A bare "name" gives ".", the current folder.
    return slash < 0 ? QStringLiteral(".") : filePath.left(slash);
}
