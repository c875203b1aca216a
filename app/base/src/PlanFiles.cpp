/*
 * Maps plan names to XML files in PLAN_DIR, and lists, tests, deletes and renames those files.
 * Names are checked with IsSafeFileTitle before they are used, except in PlanPath, which leaves
 * that to its caller.
 */
#include <base/PlanFiles.h>

#include <base/Paths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString PLAN_SUFFIX = QStringLiteral(".xml");

}  // namespace

QString PlanPath(const QString& name)
{
    return PLAN_DIR + name + PLAN_SUFFIX;
}

bool PlanExists(const QString& name)
{
    return IsSafeFileTitle(name) && QFileInfo(PlanPath(name)).isFile();
}

QStringList ListPlans()
{
    QStringList plans;
    const QStringList files =
        QDir(PLAN_DIR).entryList({QStringLiteral("*") + PLAN_SUFFIX}, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
    for (const QString& file : files) {
        // "a.xml" is listed as "a", the form the other functions take.
        const QString title = file.chopped(PLAN_SUFFIX.size());
        if (IsSafeFileTitle(title))
            plans.append(title);
    }
    return plans;
}

bool DeletePlanFile(const QString& name)
{
    return IsSafeFileTitle(name) && QFile::remove(PlanPath(name));
}

bool RenamePlanFile(const QString& oldName, const QString& newName)
{
    // QFile::rename fails when the new name is taken, so an existing plan is not overwritten.
    return IsSafeFileTitle(oldName) && IsSafeFileTitle(newName) && QFile::rename(PlanPath(oldName), PlanPath(newName));
}
