#pragma once
// Reading a named plan for a command: unlike the desktop program, which takes
// the defaults silently, a command names what is wrong.

#include <QString>

class CConsole;
class CPlan;

// EXIT_OK, or EXIT_PLAN after the error was shown (no such plan, not readable).
int LoadPlanFile(const QString& name, CPlan& plan, CConsole& console);
