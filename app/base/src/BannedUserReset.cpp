#include <base/BannedUserReset.h>

#include <core/UserCache.h>

CBannedUserReset::CBannedUserReset(CUserCache& cache, std::chrono::milliseconds period)
    : m_cache(cache), m_period(period), m_thread([this] { Run(); })
{
}

CBannedUserReset::~CBannedUserReset()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CBannedUserReset::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // A fixed schedule from start-up: a slow reset does not shift the next one.
    auto next = std::chrono::steady_clock::now() + m_period;
    while (!m_wake.wait_until(lock, next, [this] { return m_stop; })) {
        m_cache.m_bannedUser.Clear();
        next += m_period;
    }
}
