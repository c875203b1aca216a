#pragma once
// The repeat-ban plug-in's object: the account's ban list, the daily timer
// and the runs that ban every listed user again once per local day.
//
// The list is changed by the settings window (window thread) and by the
// post-ban handler (operation thread), and copied by every run: all of them
// go through m_configLock. Every thread the object starts is joined by
// Shutdown, which the destructor calls: the library's code must not go
// away under a run that is waiting between two bans.

#include <quorrin/QuorrinConfig.h>

#include <helper/RequestStop.h>
#include <helper/ThreadHelper.h>

#include <QDate>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CTiebaOperate;
struct Operation;

// What the plug-in reaches of the program; the plug-in binds these to the
// host's exports, tests to their own objects.
struct QuorrinServices {
    std::function<CTiebaOperate&()> forum;
    std::function<void(const QString& html)> log;
    // The current account's folder, with its trailing "/".
    std::function<QString()> userDir;
    // The plan's ClientBanInterface at the moment of the run.
    std::function<bool()> clientBanInterface;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    std::chrono::milliseconds dayLength = std::chrono::hours(24);
    // Told of every wait between two bans before it begins, in milliseconds.
    std::function<void(int ms)> onPause;
};

class CQuorrin {
public:
    explicit CQuorrin(QuorrinServices services);
    ~CQuorrin();
    CQuorrin(const CQuorrin&) = delete;
    CQuorrin& operator=(const CQuorrin&) = delete;

    // After a forum was set: the account's list is read again, then a run starts.
    void OnForumSet();
    // With AutoQuorrin on, the banned item's author joins the list, which is
    // saved, and the day's run is allowed again.
    void OnPostBan(const Operation& op);
    // A run every dayLength while a forum is set; once.
    void StartDailyTimer();
    // One run on a thread of its own.
    void StartRun();
    // Ends the timer and every run (waits and requests are cut short) and
    // joins them. No run starts afterwards.
    void Shutdown();
    // Every run started so far has ended.
    void WaitForRuns();

    CQuorrinConfig Config() const;
    // The settings window's OK: the list as edited, saved at once; changed
    // (names added or edited) allows another run today. shown: the names
    // the window showed when it opened; names added to the live list since
    // then are kept, and rows without a post id take the one a run found.
    bool ApplyConfig(const CQuorrinConfig& config, bool changed, const std::vector<QString>* shown = nullptr);
    // Saves the list to the account's "options2.xml".
    bool SaveConfig() const;

private:
    void Run();
    void DailyTimer();
    // Waits ms unless stopped first; false when stopped.
    bool Pause(std::chrono::milliseconds ms);
    bool Stopping() const;
    // Bans one user the way the options say; pid may be replaced by a fresh one.
    QString Ban(const QString& user, QString& pid, bool clientBan, bool& pidChanged);
    // With m_configLock held, after the list changed: the day's run may
    // come again, and a run under way no longer counts as the day's.
    void ForgetLastRunLocked();
    // Post ids a run looked up, into the live list (whose entries may have
    // moved meanwhile), which is then saved.
    void KeepPostIDs(const std::vector<std::pair<QString, QString>>& found);

    const QuorrinServices m_services;

    mutable std::mutex m_configLock;
    CQuorrinConfig m_config;
    // Counts the list's changes; guarded by m_configLock, as is the date file.
    uint64_t m_listVersion = 0;

    mutable std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    CRequestStop m_requestStop;

    std::mutex m_threadsLock;
    std::vector<TrackedThread> m_runs;
    std::thread m_timer;
};
