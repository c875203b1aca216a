#pragma once
// The plan files: a plan named N exists exactly when "Option/N.xml" does.

#include <QString>
#include <QStringList>

// PLAN_DIR + name + ".xml".
QString PlanPath(const QString& name);
bool PlanExists(const QString& name);
// The title of every "*.xml" in PLAN_DIR, sorted.
QStringList ListPlans();
// Deletes the plan's file; false when it could not be deleted.
bool DeletePlanFile(const QString& name);
// Never replaces a plan that exists under the new name.
bool RenamePlanFile(const QString& oldName, const QString& newName);
