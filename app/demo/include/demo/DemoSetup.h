#pragma once
// A demo's world: forumsim in this process serving a seeded forum with spam
// traffic, and a fresh data folder in which the chief moderator's account is
// logged in and owns a plan that catches the spam.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QLockFile;
class QTemporaryDir;

namespace forumsim {
class Simulator;
}

struct DemoOptions {
    uint64_t seed = 42;
    int threads = 40;
    // Generated posts per minute from the start; a demo may change it later.
    double trafficPerMinute = 0.0;
    // Seconds between two passes of the demo's plan: a run of a few counted
    // passes wants them back to back, a moderator watching the log a pace
    // he can follow.
    int scanInterval = 1;
    // The service's limit on deletions, as forumsim keeps it for the
    // account: so many a minute, with a hand of so many at first. The demo's
    // plan deletes without pause, so a flood meets the limit and the log
    // shows the engine slowing down and trying again.
    double deleteRatePerMinute = 60.0;
    int deleteBurst = 15;
    // A folder an earlier demo made is taken up again instead of refused:
    // the simulator starts once more from the seed recorded there (the same
    // forum, accounts and cookies), and the settings stay as the moderator
    // left them, accounts he logged in included.
    bool takeUpEarlierFolder = false;
};

// What went wrong, for each program to tell in its own words; detail names
// the folder or file concerned, or the simulator's own message.
struct DemoFailure {
    enum Kind {
        TEMPORARY_FOLDER,   // no temporary data folder could be made
        FOLDER_NOT_EMPTY,   // the folder asked for holds something already
        FOLDER_IN_USE,      // another demo runs in the folder asked for
        FOLDER_NOT_MADE,    // the folder asked for could not be made
        SIMULATOR,          // forumsim did not start
        LOGIN,              // forumsim did not accept the account's login
        ACCOUNT_NOT_SAVED,  // the account's cookie could not be stored
        PLAN_NOT_WRITTEN,   // the plan file could not be written
    };
    Kind kind = SIMULATOR;
    QString detail;
};

struct DemoAccount {
    QString userName;
    size_t illegalRules = 0;  // rules of the plan written
};

class CDemoSetup {
public:
    static const QString FORUM_NAME;  // "模拟吧"
    static const QString PLAN_NAME;   // "演示"
    static constexpr double SPAM_SHARE = 0.3;

    explicit CDemoSetup(const DemoOptions& options = {});
    // Stops the simulator; a temporary data folder goes with it.
    ~CDemoSetup();
    CDemoSetup(const CDemoSetup&) = delete;
    CDemoSetup& operator=(const CDemoSetup&) = delete;

    // Makes the data folder: folder, which must be new or empty (or an
    // earlier demo's, when the options take those up), or a temporary one
    // when folder is empty; then starts the simulator and writes the service
    // settings that point every host role at it. Returns the folder's
    // absolute path. The folder is the demo's alone while it lives.
    std::optional<QString> Start(const QString& folder, DemoFailure& failure);

    // Inside the data folder, after the program's windowless start-up steps:
    // logs the account in as a moderator does (the service names the
    // cookie's user), stores the cookie sealed and writes the plan file.
    // Not for a folder taken up again: what it would write is there.
    std::optional<DemoAccount> PrepareAccount(DemoFailure& failure);

    forumsim::Simulator& Sim() { return *m_sim; }
    const forumsim::Simulator& Sim() const { return *m_sim; }
    const QString& Folder() const { return m_folder; }
    bool IsTemporary() const { return m_temporary != nullptr; }
    bool IsTakenUp() const { return m_takenUp; }

private:
    DemoOptions m_options;
    std::unique_ptr<QTemporaryDir> m_temporary;
    // Goes before the temporary folder it may lie in.
    std::unique_ptr<QLockFile> m_lock;
    bool m_takenUp = false;
    std::unique_ptr<forumsim::Simulator> m_sim;
    QString m_folder;
};
