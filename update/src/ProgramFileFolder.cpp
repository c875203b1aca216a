#include <update/Update.h>

#include <QFileInfo>

QString ProgramFileFolder()
{
    // The kernel's link to the executable: right for both programs, with or
    // without a Qt application object, whatever the working folder.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString target = program.canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

bool IsInstalledProgram(const QString& programFolder)
{
    return QFileInfo(programFolder + QStringLiteral("/" KORVANE_BIN_TO_PRIVATE_LIBDIR "/libkorvane-base.so")).isFile();
}
