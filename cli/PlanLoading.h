#pragma once
// Reading a named plan for a command: unlike the desktop program, which takes
// the defaults silently, a command names what is wrong.

#include <core/SwitchedOffRules.h>

#include <QByteArray>
#include <QString>

#include <vector>

class CConsole;
class CKVNCoreConfig;
class CPlan;

// EXIT_OK, or EXIT_PLAN after the error was shown (no such plan, not readable).
int LoadPlanFile(const QString& name, CPlan& plan, CConsole& console);
// The plan whose rules a test judges with, into g_plan: LoadPlanFile, then a
// warning when it has no illegal rules and one for each rule switched off.
int LoadPlanToJudgeWith(const QString& name, CConsole& console);

// Names each rule of the list that a pattern that does not compile switched
// off, as errors (the plan must be corrected before it is taken) or as
// warnings; returns how many there are. list is the option's name
// ("IllegalRules"), as plan show prints it.
enum class Severity { ERROR, WARNING };
size_t ReportSwitchedOffRules(const QByteArray& list, const std::vector<SwitchedOffRule>& rules, Severity severity,
                              CConsole& console);
// Both rule lists of plan.
size_t ReportSwitchedOffRules(const CKVNCoreConfig& plan, Severity severity, CConsole& console);
