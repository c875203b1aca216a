/*
 * Turns the program's arguments into a CommandLine, checking each value as it is read.
 * ParseCommandLine walks the arguments once from left to right; a small lambda fetches the value
 * that follows an option, and Integer and Number convert it and enforce its range. The first bad
 * argument ends the parse with std::invalid_argument, so a caller gets either a complete result or
 * a message fit for the user. Order matters where options build on one another, as --threads does
 * on --forum. UsageText is separate fixed text and has to be kept in step with the options and
 * defaults by hand.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace forumsim {

namespace {

// Accepts the value only if strtoll consumed all of it: "12x" stops at the x and is refused. The
// empty string needs its own test, because there the end pointer already rests on the terminator
// and the result would pass as 0.
long long Integer(const std::string& option, const std::string& value, long long min, long long max) {
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good value.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || v < min || v > max)
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max) + ", not \"" + value + "\"");
    return v;
}

// The same checks as Integer, for fractions; "0.25" and "1e3" both parse.
double Number(const std::string& option, const std::string& value, double min, double max) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    // The range test is written as a negated "inside" so that NaN, for which every comparison is
    // false, is refused too.
    if (value.empty() || *end != '\0' || errno != 0 || !(v >= min && v <= max))
        throw std::invalid_argument(option + " needs a number from " + std::to_string(min) + " to " +
                                    std::to_string(max) + ", not \"" + value + "\"");
    return v;
}

}  // namespace

// The defaults named here are only words in a literal; changing a default in the options does not
// change them.
const char* UsageText() {
    return "usage: forumsim [options]\n"
           "A stand-in for the forum service, for tests, the demo and benchmarks.\n"
           "Serves every host role on one port of 127.0.0.1 until SIGTERM or SIGINT.\n"
           "\n"
           "  --port N              port to listen on (0: any free port; default 0)\n"
           "  --seed N              seed of the generated forum (default 42)\n"
           "  --forum NAME          a forum to seed; repeat for more (default 模拟吧)\n"
           "  --threads N           threads of the last --forum named (default 500)\n"
           "  --print-port          print the port on the first line of standard output\n"
           "  --write-service FILE  write the service.xml that points every host role here\n"
           "  --write-accounts FILE write the seeded accounts with their cookies (JSON)\n"
           "  --exit-after SEC      stop after SEC seconds\n"
           "  --latency MS          delay every answer by MS milliseconds\n"
           "  --jitter MS           plus up to MS milliseconds more\n"
           "  --no-answer SHARE     leave this share of requests unanswered (0 to 1)\n"
           "  --hold MS             how long an unanswered request is held (default 12000)\n"
           "  --malformed SHARE     cut this share of list records (0 to 1)\n"
           "  --traffic N           generate N posts a minute\n"
           "  --spam-share SHARE    share of spam in the traffic (default 0.25)\n"
           "  --delete-interval MS  deletions closer together answer 4011\n"
           "  --delete-rate N       an account deletes N a minute, beyond that 4011\n"
           "  --delete-burst N      ... with N in hand at most (default 1)\n"
           "  --gzip                compress answers for clients that accept gzip\n"
           "  --gbk                 write web pages in GBK\n"
           "  --lf                  end template lines with LF alone, as the captured live pages do\n"
           "  --sign-key KEY        key of the client API signature (default tiebaclient!!!)\n"
           "  --member-page N       rows of a member list page (default 20)\n"
           "  --help                show this text\n"
           "\n"
           "Control API for tests: http://127.0.0.1:PORT/__sim/ (see ControlApi.cpp).\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    bool forumNamed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the loop does not see it as an option. The reference a was
        // bound before the move and still names the option in error messages. The next argument is
        // taken whatever it looks like: "--forum --gzip" names a forum "--gzip".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        FaultSettings& f = cl.options.faults;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a bad argument later in the line still throws.
            cl.help = true;
        } else if (a == "--port") {
            cl.options.port = static_cast<int>(Integer(a, value(), 0, 65535));
        } else if (a == "--seed") {
            // The upper bound is that of the signed type Integer returns, so the cast to unsigned
            // cannot change the value.
            cl.options.seed = static_cast<uint64_t>(Integer(a, value(), 0, INT64_MAX));
        } else if (a == "--forum") {
            std::string name = value();
            if (name.empty())
                throw std::invalid_argument("--forum needs a name");
            // The first --forum replaces the default list and later ones add to it. "--forum a
            // --forum b" leaves just a and b, each with 500 threads until --threads says
            // otherwise.
            if (!forumNamed)
                cl.options.forums.clear();
            forumNamed = true;
            cl.options.forums.push_back({name, 500});
        } else if (a == "--threads") {
            // Applies to the last forum in the list at this moment, so it has to follow the
            // --forum it is meant for.
            cl.options.forums.back().threads = static_cast<int>(Integer(a, value(), 0, 1000000));
        } else if (a == "--print-port") {
            cl.printPort = true;
        } else if (a == "--write-service") {
            cl.serviceFile = value();
        } else if (a == "--write-accounts") {
            cl.accountsFile = value();
        } else if (a == "--exit-after") {
            // 0 is allowed and equals leaving the option out.
            cl.exitAfter = Number(a, value(), 0, 1e9);
        } else if (a == "--latency") {
            f.latencyMs = static_cast<int>(Integer(a, value(), 0, 600000));
        } else if (a == "--jitter") {
            f.jitterMs = static_cast<int>(Integer(a, value(), 0, 600000));
        } else if (a == "--no-answer") {
            f.noAnswerShare = Number(a, value(), 0, 1);
        } else if (a == "--hold") {
            f.holdMs = static_cast<int>(Integer(a, value(), 0, 3600000));
        } else if (a == "--malformed") {
            f.malformedShare = Number(a, value(), 0, 1);
        } else if (a == "--traffic") {
            cl.options.trafficPerMinute = Number(a, value(), 0, 1e6);
        } else if (a == "--spam-share") {
            cl.options.trafficSpamShare = Number(a, value(), 0, 1);
        } else if (a == "--delete-interval") {
            f.minDeleteIntervalMs = static_cast<int>(Integer(a, value(), 0, 3600000));
        } else if (a == "--delete-rate") {
            f.deleteRatePerMinute = Number(a, value(), 0, 1e6);
        } else if (a == "--delete-burst") {
            f.deleteBurst = static_cast<int>(Integer(a, value(), 1, 1000000));
        } else if (a == "--gzip") {
            f.gzip = true;
        } else if (a == "--gbk") {
            f.pageEncoding = PageEncoding::Gbk;
        } else if (a == "--lf") {
            f.lineBreak = "\n";
        } else if (a == "--sign-key") {
            cl.options.clientSignKey = value();
        } else if (a == "--member-page") {
            // Starts at 1, so a page has room for at least one row.
            cl.options.memberPageSize = static_cast<int>(Integer(a, value(), 1, 1000));
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    return cl;
}

}  // namespace forumsim
