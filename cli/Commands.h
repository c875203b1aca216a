#pragma once
// Every command of korvane-cli: its command line and what runs it.

#include "CommandLine.h"

#include <functional>
#include <vector>

class CConsole;

struct Command {
    CommandSpec spec;
    std::function<int(const ParsedCommand&, CConsole&)> run;
};

std::vector<Command> AccountCommands();
std::vector<Command> HistoryCommands();
std::vector<Command> PlanCommands();
std::vector<Command> PlanEditCommands();
std::vector<Command> ParseCommands();
std::vector<Command> ScanCommands();
