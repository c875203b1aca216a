#pragma once
// What the program leaves behind when it crashes: a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) or std::terminate writes a report to the
// dump file, "exception.dmp" in the working folder, and then the crash
// message: on stderr, and in a message box that a program of its own shows
// (a crashed process cannot safely draw a window). The process then ends as
// the signal would have ended it.
//
// The report holds the reason (the signal and the faulting address, or the
// exception that reached std::terminate), the crashing thread's backtrace
// with the symbol of every frame that has one, and the process's memory map,
// so that an address without a symbol can be looked up in its module.
//
// Only the thread that installs the handler can report its own stack
// overflow: it alone gets the spare signal stack.

#include <QString>

// The crash message, as stderr and the message box show it.
inline constexpr char CRASH_MESSAGE[] =
    "程序崩溃了，请将程序目录下的 exception.dmp 文件发送给作者，以帮助调试。";

// messageProgram is run with the dump's path as its only argument, after the
// dump is written, and waited for; empty shows the message on stderr only.
// dumpPath is made absolute now. Call once, early; the program passes
// CRASH_DUMP_PATH and DefaultCrashMessageProgram().
void InstallCrashHandler(const QString& dumpPath, const QString& messageProgram);
// The message box program installed beside the running executable
// ("korvane-crash-message"), or empty when there is none.
QString DefaultCrashMessageProgram();
