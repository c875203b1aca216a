#include "RequestThread.h"

CRequestThread::CRequestThread() : m_thread([this] { Run(); }) {}

CRequestThread::~CRequestThread()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void CRequestThread::Post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void CRequestThread::DropQueued()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.clear();
}

void CRequestThread::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        work();
        // The work's captures go before the lock is taken again: they may
        // hold the last reference to something that must not be released
        // under it.
        work = nullptr;
        lock.lock();
    }
}
