#include <gui/CrashHandler.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Everything the handler needs is prepared at installation: after a crash
// the heap may be broken, so the handler allocates nothing, takes no lock
// and calls only functions that are safe inside a signal handler (the
// backtrace functions once loaded, write, open, posix_spawn).
constexpr size_t PATH_CAPACITY = 4096;
char g_dumpPath[PATH_CAPACITY];
char g_messageProgram[PATH_CAPACITY];
char* g_messageArgs[3];
std::atomic<bool> g_crashing{false};

// Stack overflows end in SIGSEGV with no stack left to run the handler on.
alignas(16) char g_signalStack[64 * 1024];

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool CopyPath(char (&target)[PATH_CAPACITY], const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(PATH_CAPACITY)) {
        target[0] = '\0';
        return false;
    }
    std::memcpy(target, bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}

void WriteText(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

void WriteNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    char* p = digits + sizeof digits;
    *--p = '\0';
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    if (base == 16)
        WriteText(fd, "0x");
    WriteText(fd, p);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "unknown signal";
    }
}

void CopyFile(int to, const char* path)
{
    const int from = ::open(path, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer - 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        buffer[got] = '\0';
        WriteText(to, buffer);
    }
    ::close(from);
}

// reason and detail describe the crash; address is written when present.
void WriteDump(const char* reason, const char* detail, const void* address, bool hasAddress)
{
    const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    WriteText(fd, "Korvane crash report\nReason: ");
    WriteText(fd, reason);
    if (detail && *detail) {
        WriteText(fd, ": ");
        WriteText(fd, detail);
    }
    if (hasAddress) {
        WriteText(fd, "\nAddress: ");
        WriteNumber(fd, reinterpret_cast<unsigned long long>(address), 16);
    }
    WriteText(fd, "\nProcess: ");
    WriteNumber(fd, static_cast<unsigned long long>(::getpid()), 10);
    WriteText(fd, "\nThread: ");
    WriteNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
    WriteText(fd, "\n\nBacktrace:\n");
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    WriteText(fd, "\nMemory map:\n");
    CopyFile(fd, "/proc/self/maps");
    ::close(fd);
}

void ShowCrashMessage()
{
    WriteText(STDERR_FILENO, CRASH_MESSAGE);
    WriteText(STDERR_FILENO, "\n");
    if (!g_messageProgram[0])
        return;
    // posix_spawn, unlike fork, runs no fork handlers: those take the
    // allocator's locks, which the crashed thread may hold.
    pid_t child = 0;
    if (::posix_spawn(&child, g_messageProgram, nullptr, nullptr, g_messageArgs, environ) != 0)
        return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    // A second crash while reporting the first, or a signal on another
    // thread meanwhile: end without another report.
    if (!g_crashing.exchange(true)) {
        const bool hasAddress = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
        WriteDump(SignalName(signal), nullptr, info ? info->si_addr : nullptr, hasAddress);
        ShowCrashMessage();
    }
    // SA_RESETHAND has restored the default action; the signal stays
    // blocked until the handler returns and then ends the process (or, for
    // a fault, the faulting instruction runs again and raises it anew).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

[[noreturn]] void OnTerminate()
{
    if (!g_crashing.exchange(true)) {
        // Not a signal handler: the exception may be looked at.
        static char detail[1024];
        const char* what = "without an active exception";
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                what = error.what();
            } catch (...) {
                what = "unknown exception";
            }
        }
        std::strncpy(detail, what, sizeof detail - 1);
        WriteDump("std::terminate", detail, nullptr, false);
        ShowCrashMessage();
    }
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

void InstallCrashHandler(const QString& dumpPath, const QString& messageProgram)
{
    CopyPath(g_dumpPath, QFileInfo(dumpPath).absoluteFilePath());
    if (messageProgram.isEmpty() || !CopyPath(g_messageProgram, messageProgram))
        g_messageProgram[0] = '\0';
    g_messageArgs[0] = g_messageProgram;
    g_messageArgs[1] = g_dumpPath;
    g_messageArgs[2] = nullptr;

    // The first backtrace loads the unwinder, which allocates: do it now.
    void* frame[1];
    ::backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : FATAL_SIGNALS)
        ::sigaction(signal, &action, nullptr);

    std::set_terminate(OnTerminate);
}

QString DefaultCrashMessageProgram()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (program.isEmpty())
        return QString();
    const QString path = QFileInfo(program).absolutePath() + QStringLiteral("/korvane-crash-message");
    return QFileInfo(path).isExecutable() ? path : QString();
}
