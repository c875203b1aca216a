#pragma once
// One scan run of the account in use, as the desktop program runs it from
// setting the forum to closing: set the forum, scan pass after pass, and at
// the end (the passes or the time done, or a stop requested) stop the scan,
// let the operations already queued finish, save the log when asked and save
// the account's files, the global settings and the plan.
//
// A stop request (Ctrl-C, SIGTERM) lets no further operation start: those
// still queued are neither performed nor recorded as declined, so the next
// run judges their items again.

#include "ConfirmAnswers.h"

#include <forumlink/TiebaOperate.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class CConsole;
class CConsoleLog;

struct ScanRun {
    QString page = QStringLiteral("1");
    int passes = 0;                         // 0: no limit
    std::chrono::milliseconds duration{0};  // 0: no limit
    ConfirmMode confirm = ConfirmMode::ASK;
    QString planName;    // named in the log and saved to at the end
    QString saveLogDir;  // empty: only the plan's AutoSaveLog decides
    // Called on the scan thread as each pass starts, with its number (from 1).
    std::function<void(int)> onPassStart;
};

class CScanSession {
public:
    explicit CScanSession(CConsole& console);

    // Any thread; the first request also prints that the scan is stopping.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested; }

    // Sets the forum with the account in use. EXIT_OK when scanning may start
    // (a warning when the account is no moderator there). A check that times
    // out is tried again, waiting longer each time, until retryFor has passed
    // since the first try or a stop is requested: a server started before
    // its network is up must not give up at once.
    int SetForum(const QString& name, std::chrono::milliseconds retryFor = {});
    // Scans until done or stopped, then ends as described above.
    int Run(const ScanRun& run, const CConsoleLog& log);

private:
    // The forum check, tried again on timeouts as SetForum says.
    CTiebaOperate::SetTiebaResult CheckForum(const QString& name, std::chrono::milliseconds retryFor);
    // False when a stop was requested before wait had passed.
    bool WaitUnlessStopped(std::chrono::milliseconds wait);
    // Waits until the passes or the time are done, a stop is requested, or
    // the scan ended by itself.
    void WaitForEnd(const ScanRun& run);

    CConsole& m_console;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopRequested{false};
    bool m_passesDone = false;
    // Interrupts a question being asked; set while Run runs.
    std::function<void()> m_interruptQuestions;
};
