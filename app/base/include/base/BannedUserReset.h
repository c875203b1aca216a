#pragma once
// Forgets every banned author once a day, counted from start-up, so that
// authors banned for one day are banned again when they offend again. The
// record's own lock keeps the reset and the operation engine apart.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class CUserCache;

class CBannedUserReset {
public:
    static constexpr std::chrono::milliseconds DAY{86400000};

    explicit CBannedUserReset(CUserCache& cache, std::chrono::milliseconds period = DAY);
    CBannedUserReset(const CBannedUserReset&) = delete;
    CBannedUserReset& operator=(const CBannedUserReset&) = delete;
    // Stops the timer and joins its thread.
    ~CBannedUserReset();

private:
    void Run();

    CUserCache& m_cache;
    const std::chrono::milliseconds m_period;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
