#include <gui/RequestThread.h>

#include <algorithm>
#include <iterator>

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

void CRequestThread::Post(std::function<void()> work, const void* owner)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back({std::move(work), owner});
    }
    m_wake.notify_one();
}

void CRequestThread::DropQueued(const void* owner)
{
    // The dropped work's captures go outside the lock (see Run).
    std::deque<Work> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (owner == nullptr) {
            dropped.swap(m_queue);
        } else {
            const auto kept = std::stable_partition(m_queue.begin(), m_queue.end(),
                                                    [owner](const Work& work) { return work.owner != owner; });
            std::move(kept, m_queue.end(), std::back_inserter(dropped));
            m_queue.erase(kept, m_queue.end());
        }
    }
}

void CRequestThread::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        std::function<void()> work = std::move(m_queue.front().run);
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
