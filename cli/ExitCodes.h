#pragma once
// What korvane-cli tells the shell. A scan stopped by Ctrl-C or SIGTERM has
// ended normally once it has stopped and saved: 0.

enum ExitCode {
    EXIT_OK = 0,
    EXIT_FAILED = 1,       // a file could not be read or written, a reply was unreadable
    EXIT_USAGE = 2,        // the command line is wrong
    EXIT_ACCOUNT = 3,      // no account in use, a cookie without a login, an unknown account
    EXIT_NO_FORUM = 4,     // the forum does not exist
    EXIT_TIMEOUT = 5,      // the service did not answer in time
    EXIT_NO_TOKEN = 6,     // the forum page held no anti-forgery token
    EXIT_PLAN = 7,         // no such plan, an unreadable plan, a plan without illegal rules
};
