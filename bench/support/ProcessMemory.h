#pragma once
// Resident memory of processes: this one's, and the peak of a child run to
// its end.

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// VmRSS and VmHWM of this process, in bytes (0 when /proc cannot tell).
size_t ResidentBytes();
size_t PeakResidentBytes();

struct ChildRun {
    int exitStatus = -1;  // the child's exit code; -1 when it did not exit normally
    size_t peakResidentBytes = 0;
    double seconds = 0.0;
    std::string output;   // what it wrote to standard output
};

// Runs program with arguments in folder (empty: this one), standard input
// from /dev/null, and waits for it; throws std::runtime_error when it cannot start.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder = {});

// A program run beside the benchmark (a server), ended by SIGTERM when the
// object goes.
class BackgroundChild {
public:
    BackgroundChild(const std::string& program, const std::vector<std::string>& arguments);
    ~BackgroundChild();
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    // The next line the program writes to standard output, without its end.
    std::string ReadLine();

private:
    int m_pid = -1;
    int m_output = -1;
};

// The path of this program, for running it again in a mode of its own.
std::string ThisProgram();

double MiB(size_t bytes);

}  // namespace bench
