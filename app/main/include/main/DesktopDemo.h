#pragma once
// korvane --demo: the forum simulator in this process, serving a seeded
// forum with spam traffic, and a fresh data folder in which the chief
// moderator's account is logged in and uses a plan that catches the spam
// (the one korvane-cli's demo uses, which confirms every operation). The window
// then opens on that account with the forum in its box: the moderator sets
// it, starts the scan and confirms what is flagged.

#include <demo/DemoSetup.h>

#include <QString>

class CDesktopDemo {
public:
    static constexpr const QString& FORUM_NAME = CDemoSetup::FORUM_NAME;  // "模拟吧"
    static constexpr const QString& PLAN_NAME = CDemoSetup::PLAN_NAME;    // "演示"

    CDesktopDemo();
    CDesktopDemo(const CDesktopDemo&) = delete;
    CDesktopDemo& operator=(const CDesktopDemo&) = delete;

    // Starts the simulator and makes the data folder: folder, which must be
    // new or empty, or a temporary one when folder is empty. Writes the
    // service settings that point every host role at the simulator. Returns
    // the folder, or an empty text with error set.
    QString Start(const QString& folder, QString& error);

    // Inside the data folder, after the windowless start-up steps: logs the
    // account in, writes the plan and the settings the window then loads.
    bool PrepareAccount(QString& error);

    // The log line that tells the moderator what to do.
    QString WelcomeHtml() const;
    // The simulator's address, which answers for every host of the service
    // (the embedded browser is sent there).
    QString ServiceUrl() const;

private:
    // Stops the simulator when it goes; a temporary data folder goes with it.
    CDemoSetup m_setup;
};
