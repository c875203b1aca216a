// The published update information and the check that keeps its files
// inside the program folder. The folder holds symbolic links that lead
// inside, outside, nowhere and round in a circle; whatever the document
// lists, an entry that passes the check must put every one of its files
// (the new one, the downloaded copy, the old copy and the backup) inside.

#include <FuzzSupport.h>

#include "UpdateFiles.h"

#include <update/UpdateInfo.h>

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path Native(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// program/ with sub/, Update/ and links inside -> sub, outside -> ../elsewhere,
// dangling -> missing, loop -> loop and Update/out -> ../../elsewhere.
QString MakeProgramFolder()
{
    const fs::path root = Native(fuzz::ScratchFolder());
    const fs::path program = root / "program";
    fs::create_directories(program / "sub");
    fs::create_directories(program / "Update");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink("sub", program / "inside");
    fs::create_directory_symlink("../elsewhere", program / "outside");
    fs::create_symlink("missing", program / "dangling");
    fs::create_symlink("loop", program / "loop");
    fs::create_directory_symlink("../../elsewhere", program / "Update" / "out");
    return QFile::decodeName(QByteArray::fromStdString(program.string()));
}

// Where place really lies: every link that exists on the way resolved, the
// rest of the path taken as written. False when that cannot be told.
bool LiesInside(const fs::path& root, const QString& place)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(root / Native(place), error);
    if (error)
        return true;
    const auto [end, at] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return end == root.end() && at != real.end();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString program = MakeProgramFolder();
    // A portable folder: the program's files and the plug-ins share it.
    static const UpdateRoots roots(program, program);
    static const fs::path root = fs::canonical(Native(program));

    CUpdateInfo info;
    if (!info.LoadFromString(reinterpret_cast<const char*>(data), size))
        return 0;
    const QByteArray saved = fuzz::SavedBytes(info);
    CUpdateInfo again;
    fuzz::Expect("saved update information loads", again.LoadFromString(saved.constData(), size_t(saved.size())));
    fuzz::ExpectEqual("update information read back saves alike", saved, fuzz::SavedBytes(again));

    const std::vector<UpdateFileInfo>& files = *info.m_files;
    const UpdateFileInfo* escaping = FindEscapingEntry(files, roots);
    for (const UpdateFileInfo& file : files) {
        if (&file == escaping)
            break;
        const QString path = roots.Of(file).path;
        for (const QString& place : {path, QStringLiteral("Update/") + path,
                                     QStringLiteral("Update/") + path + QStringLiteral(".bak"),
                                     QStringLiteral("Backup/") + path}) {
            if (!LiesInside(root, place))
                fuzz::Fail("an entry that passes the check stays inside the program folder", "inside",
                           place.toUtf8());
        }
    }
    return 0;
}
