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
    return fs::path(QFile::encodeName(path).toStdString());
}

// The data folder's plug-in folder, as the program loads it.
const QString PLUGIN_FOLDER = QStringLiteral("Plugin");

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The checks that need no file system: a relative path of a file, never
// climbing out of the folder it is relative to.
bool IsPlainRelativeFile(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return false;
    const QString& last = parts.back();
    return !last.isEmpty() && last != QStringLiteral(".");
}

// Every existing step of root + relativePath that is a symbolic link must
// resolve inside root; parts that do not exist yet will be made as real
// folders and files.
bool StaysInsideOnDisk(const QString& canonicalRoot, const QString& root, const QString& relativePath)
{
    const QString rootPrefix = WithSlash(canonicalRoot);
    QString step = WithSlash(root);
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        step += part;
        const QFileInfo info(step);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty())   // dangling or looping: where it leads is unknown
                return false;
            if (target != canonicalRoot && !target.startsWith(rootPrefix))
                return false;
        } else if (!info.exists()) {
            return true;
        }
        step += QLatin1Char('/');
    }
    return true;
}

}  // namespace

UpdateFolders::UpdateFolders(const QString& folder)
    : root(WithSlash(folder.isEmpty() ? QStringLiteral(".") : folder)),
      update(root + QStringLiteral("Update/")),
      backup(root + QStringLiteral("Backup/"))
{
}

UpdateRoots::UpdateRoots(const QString& programFolder, const QString& dataFolder)
    : program(programFolder), data(dataFolder)
{
}

UpdateRoots::Place UpdateRoots::Of(const UpdateFileInfo& file) const
{
    const QString path = file.RelativePath();
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash > 0 && path.left(slash).compare(PLUGIN_FOLDER, Qt::CaseInsensitive) == 0)
        return {&data, PLUGIN_FOLDER + path.mid(slash)};
    return {&program, path};
}

const UpdateFileInfo* FindEscapingEntry(const std::vector<UpdateFileInfo>& files, const UpdateRoots& roots)
{
    for (const UpdateFileInfo& file : files) {
        const UpdateRoots::Place place = roots.Of(file);
        const QString canonicalRoot = QFileInfo(place.folders->root).canonicalFilePath();
        if (!IsPlainRelativeFile(place.path) || canonicalRoot.isEmpty())
            return &file;
        // "Update/" and "Backup/" themselves may be links, so each place the
        // entry's file goes is checked from its root down.
        const QString places[] = {place.path, QStringLiteral("Update/") + place.path,
                                  QStringLiteral("Update/") + place.path + QStringLiteral(".bak"),
                                  QStringLiteral("Backup/") + place.path};
        for (const QString& each : places) {
            if (!StaysInsideOnDisk(canonicalRoot, place.folders->root, each))
                return &file;
        }
    }
    return nullptr;
}

bool PathExists(const QString& path)
{
    std::error_code error;
    return fs::symlink_status(Native(path), error).type() != fs::file_type::not_found && !error;
}

std::optional<QString> FileMD5(const QString& path)
{
    QFile file(path);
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
    fs::rename(Native(from), Native(to), error);
    return !error;
}

bool RemoveFile(const QString& path)
{
    std::error_code error;
    return fs::remove(Native(path), error) && !error;
}

void CopyPermissions(const QString& from, const QString& to)
{
    std::error_code error;
    const fs::file_status status = fs::status(Native(from), error);
    if (!error)
        fs::permissions(Native(to), status.permissions(), fs::perm_options::replace, error);
}

QString FolderOf(const QString& filePath)
{
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : filePath.left(slash);
}
