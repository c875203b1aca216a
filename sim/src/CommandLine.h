#pragma once
// The forumsim program's command line.

#include <forumsim/Settings.h>

#include <string>
#include <vector>

namespace forumsim {

struct CommandLine {
    SimulatorOptions options;
    bool printPort = false;
    bool help = false;
    std::string serviceFile;   // --write-service
    std::string accountsFile;  // --write-accounts
    double exitAfter = 0;      // seconds; 0: until SIGTERM or SIGINT
};

// Throws std::invalid_argument with a message for the user.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace forumsim
