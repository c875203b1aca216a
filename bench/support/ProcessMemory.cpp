/*
 * Reads this process's memory from /proc and runs other programs with their standard output caught
 * in a pipe. RunChild collects all output up to the end and then reaps the child, taking its exit
 * status and peak memory from the same wait. BackgroundChild leaves the program running, hands out
 * its output line by line and ends it in the destructor. Both share Exec, which never returns to
 * the forked copy of the benchmark.
 */
#include "ProcessMemory.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

size_t StatusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        // The colon must follow the name directly, so a longer field with the same beginning does
        // not match. stoull skips the blanks and stops before "kB"; 1234 kB becomes 1263616 bytes.
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return size_t(std::stoull(line.substr(length + 1))) * 1024;  // "…: 1234 kB"
    }
    return 0;
}

// In a forked child: becomes program, or ends with the shell's "cannot run".
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& arguments)
{
    // The pointers refer to the caller's strings, which stay alive until execv replaces the
    // process.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

size_t ResidentBytes()
{
    return StatusField("VmRSS");
}

size_t PeakResidentBytes()
{
    return StatusField("VmHWM");
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
{
    int pipeEnds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program. The copy dup2 makes
    // as standard output does not carry the flag and stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            ::dup2(nothing, STDIN_FILENO);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        Exec(program, arguments);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    // The output is read to its end before waiting, since a child that fills the pipe would block
    // and never exit. The end comes only once the parent's write end is closed too.
    for (;;) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0)
            run.output.append(buffer, size_t(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal has no exit code and is reported as -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in kilobytes.
    run.peakResidentBytes = size_t(usage.ru_maxrss) * 1024;
    return run;
}

BackgroundChild::BackgroundChild(const std::string& program, const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        Exec(program, arguments);
    }
    ::close(pipeEnds[1]);
    m_output = pipeEnds[0];
}

BackgroundChild::~BackgroundChild()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Waits after the signal so that no zombie is left; a program that ignores SIGTERM would
        // hold the destructor here.
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_output >= 0)
        ::close(m_output);
}

// Reads one byte at a time, so nothing after the newline is taken from the pipe and lost to the
// next call. An end of output in the middle of a line throws as well.
std::string BackgroundChild::ReadLine()
{
    std::string line;
    char ch = 0;
    for (;;) {
        const ssize_t count = ::read(m_output, &ch, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw std::runtime_error("the program ended before writing a line");
        if (ch == '\n')
            return line;
        line += ch;
    }
}

std::string ThisProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this program");
    // readlink does not terminate the text, so the length it returns sets the end.
    return std::string(path, size_t(length));
}

double MiB(size_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

}  // namespace bench
