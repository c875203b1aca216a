// The forumsim program: prints its port, writes a service.xml pointing
// every host role at itself, serves until SIGTERM or its time is up.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace simtest;

namespace {

// Runs the built forumsim binary as a child process and judges it by its output, the file it
// writes, its HTTP answers and its exit code. Launch forks with both output streams on pipes,
// ReadLine and ReadAll take text from those pipes, and Wait reaps the child and closes them, so
// reading has to come before Wait.
const std::string PROGRAM = std::string(KORVANE_BIN_DIR) + "/forumsim";

struct Running {
    pid_t pid = -1;
    int out = -1;  // the program's standard output
    int err = -1;
};

Running Launch(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        std::abort();
    Running r;
    r.pid = fork();
    if (r.pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // execv takes a null-terminated array of mutable pointers, with the program itself as
        // argument 0.
        std::vector<char*> argv{const_cast<char*>(PROGRAM.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PROGRAM.c_str(), argv.data());
        // Reached just when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and Wait then reports 127.
        _exit(127);
    }
    // The parent has to drop its write ends, or ReadAll would wait for an end of file that cannot
    // come while they are open.
    close(out[1]);
    close(err[1]);
    r.out = out[0];
    r.err = err[0];
    return r;
}

// Reads byte by byte so that nothing after the newline is taken from the pipe. Blocks until a line
// or the end of output arrives.
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

// Gives the exit code, or 128 plus the signal number: a child killed by SIGTERM (15) gives 143.
int Wait(const Running& r) {
    int status = 0;
    waitpid(r.pid, &status, 0);
    close(r.out);
    close(r.err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The process id keeps test processes running at the same time out of each other's directory.
std::filesystem::path TempDir() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("forumsim-cli-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(SimCommandLineTest, PrintsItsPortWritesServiceXmlAndServesUntilSigterm) {
    std::filesystem::path dir = TempDir();
    std::string service = (dir / "service.xml").string();
    Running r = Launch({"--port", "0", "--seed", "3", "--forum", "测试吧", "--threads", "60", "--print-port",
                        "--write-service", service, "--exit-after", "120"});
    std::string line = ReadLine(r.out);
    int port = std::atoi(line.c_str());
    ASSERT_GT(port, 0) << "first line: " << line;

    // The port line has been read by now, so the file must be complete before the program prints
    // its port.
    std::ifstream in(service);
    std::stringstream xml;
    xml << in.rdbuf();
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(xml.str().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Service>", 0), 0u);
    for (const char* role : {"WebHost", "ClientHost", "PassportHost", "PortraitHost", "StaticHost", "AssetHost"})
        EXPECT_NE(xml.str().find(std::string("<") + role + ">" + base + "</" + role + ">"), std::string::npos) << role;
    for (const char* option : {"ParentDomain", "ClientSignKey", "UserNameForumKeyword", "UpdateInfoUrl", "UpdatePackageUrl"})
        EXPECT_NE(xml.str().find(std::string("<") + option + ">"), std::string::npos) << option;
    EXPECT_NE(xml.str().find("<ClientSignKey>tiebaclient!!!</ClientSignKey>"), std::string::npos);
    // "测试吧" in GBK, every byte escaped.
    EXPECT_NE(xml.str().find("<UserNameForumKeyword>%B2%E2%CA%D4%B0%C9</UserNameForumKeyword>"), std::string::npos);

    Client client(port);
    Reply page = client.Get(ForumPath("测试吧"));
    EXPECT_EQ(page.status, 200);
    // 60 threads were asked for, but one list page holds 50.
    EXPECT_EQ(ThreadListPieces(page.body).size(), 50u);

    // Exit code 0 shows that the program handles the signal; dying from it would give 143.
    kill(r.pid, SIGTERM);
    EXPECT_EQ(Wait(r), 0);
    std::filesystem::remove_all(dir);
}

TEST(SimCommandLineTest, EndsByItselfAfterItsTimeAndExplainsBadOptions) {
    Running timed = Launch({"--threads", "10", "--exit-after", "0.2"});
    EXPECT_EQ(Wait(timed), 0);

    Running help = Launch({"--help"});
    std::string usage = ReadAll(help.out);
    EXPECT_EQ(Wait(help), 0);
    EXPECT_NE(usage.find("--write-service"), std::string::npos);

    // An unknown option, a port above 65535, an option without its value and a share above 1.
    const std::vector<std::string> bad[] = {{"--frobnicate"}, {"--port", "99999"}, {"--latency"}, {"--no-answer", "2"}};
    for (const auto& args : bad) {
        Running r = Launch(args);
        std::string message = ReadAll(r.err);
        EXPECT_EQ(Wait(r), 2) << args[0];
        EXPECT_NE(message.find("forumsim: "), std::string::npos) << args[0];
    }
}

}  // namespace
