#pragma once
// The batch blacklisting: pages of the forum's member list in the back
// office are read, then every member on them is blacklisted, with a long
// pause after every twentieth so that the service does not refuse the rest.
// In the until-no-new mode the first pages are done again for as long as
// the member count grows (the newest followers come first).
//
// One run at a time, on a thread of the worker's own. What the run shows
// (status text, the end of the run, a message) goes out through the
// services, from the run's thread: a window hands it on to its own thread.

#include <helper/RequestStop.h>
#include <helper/ThreadHelper.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class CTiebaOperate;
class CUserCache;

struct DefriendServices {
    std::function<CTiebaOperate&()> forum;
    std::function<CUserCache&()> userCache;
    std::function<void(const QString& html)> log;
    // The progress text; empty once the run has ended.
    std::function<void(const QString& text)> status;
    // A problem that ends the run and needs the user ("获取总页数失败！").
    std::function<void(const QString& text)> error;
    // The run has ended (the window enables its controls again).
    std::function<void()> finished;
    std::chrono::milliseconds pause = std::chrono::seconds(40);
};

class CDefriendWorker {
public:
    explicit CDefriendWorker(DefriendServices services);
    // Stops a run, cutting its request in flight short, and joins it.
    ~CDefriendWorker();
    CDefriendWorker(const CDefriendWorker&) = delete;
    CDefriendWorker& operator=(const CDefriendWorker&) = delete;

    // Stops and joins a previous run, then starts one over the pages given
    // as typed (digits).
    void Start(const QString& startPage, const QString& endPage, bool untilNoNew);
    // The run ends after the request it is making; a pause ends at once.
    void Stop();
    bool IsRunning() const;
    // Waits for the run to end.
    void Join();

    // Members to a pause: the service refuses a burst of blacklistings.
    static constexpr size_t MEMBERS_PER_PAUSE = 20;

private:
    struct Member {
        QString name;
        QString id;
    };

    void Run(int start, int end, bool untilNoNew);
    void DefriendPages(int start, int end);
    std::vector<Member> CollectMembers(int start, int end);
    void DefriendMembers(const std::vector<Member>& members);
    // The member list's page count; none when the page does not show it.
    std::optional<int> TotalPages();
    QString MemberListUrl() const;
    bool Stopped() const { return m_stop.load(); }
    // False when stopped first.
    bool Pause();

    const DefriendServices m_services;
    // Set: no run, or the run must end.
    std::atomic<bool> m_stop{true};
    std::mutex m_pauseLock;
    std::condition_variable m_pauseEnd;
    CRequestStop m_requestStop;
    TrackedThread m_thread;
};
