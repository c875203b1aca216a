// forumsim: the stand-in forum service as a program.

#include "CommandLine.h"
#include "ControlJson.h"

#include <forumsim/Simulator.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>

namespace {

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// Waits for SIGTERM or SIGINT, or until seconds have passed (0: no limit).
void WaitForStop(const sigset_t& signals, double seconds) {
    if (seconds <= 0) {
        int signal = 0;
        sigwait(&signals, &signal);
        return;
    }
    timespec limit{};
    limit.tv_sec = static_cast<time_t>(seconds);
    limit.tv_nsec = static_cast<long>((seconds - static_cast<double>(limit.tv_sec)) * 1e9);
    sigtimedwait(&signals, nullptr, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    forumsim::CommandLine cl;
    try {
        cl = forumsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "forumsim: " << e.what() << "\n" << forumsim::UsageText();
        return 2;
    }
    if (cl.help) {
        std::cout << forumsim::UsageText();
        return 0;
    }
    // Stop signals are taken by this thread only: block them before any
    // server thread exists, so that the threads inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        forumsim::Simulator sim(cl.options);
        int port = sim.Start();
        if (!cl.serviceFile.empty())
            sim.WriteServiceXml(cl.serviceFile);
        if (!cl.accountsFile.empty())
            WriteFile(cl.accountsFile, forumsim::ToJson(sim.Accounts()) + "\n");
        if (cl.printPort)
            std::cout << port << std::endl;
        std::cerr << "forumsim: serving " << sim.BaseUrl() << " (seed " << cl.options.seed << ", forum "
                  << cl.options.forums.front().name << ")" << std::endl;
        WaitForStop(signals, cl.exitAfter);
        sim.Stop();
    } catch (const std::exception& e) {
        std::cerr << "forumsim: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
