#pragma once
// An unbounded FIFO between any number of producer threads and one consumer.
// The operation engine feeds its confirmation and operation threads through
// two of these.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

template <class T>
class BlockingQueue {
public:
    // What Pop reports.
    enum PopResult {
        POP_ITEM = 0,     // the oldest item was moved out
        POP_STOPPED = 1,  // the queue was stopped: the consumer ends
        POP_EMPTY = 2,    // woken without an item: try again
    };

    BlockingQueue() = default;
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;
    virtual ~BlockingQueue() = default;

    void Push(T&& item)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(item));
        m_cond.notify_one();
    }

    // Waits at most once; a consumer loops until POP_STOPPED. Items still
    // queued at a stop are never handed out.
    int Pop(T& out)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_stopFlag)
            return POP_STOPPED;
        if (m_queue.empty())
            m_cond.wait(lock);
        if (m_stopFlag)
            return POP_STOPPED;
        if (m_queue.empty())
            return POP_EMPTY;
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return POP_ITEM;
    }

    // Calls visit(item) for every item queued now, oldest first, under the
    // queue's lock: visit must be quick and must not touch the queue.
    template <class Visit>
    void ForEach(Visit&& visit)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const T& item : m_queue)
            visit(item);
    }

    // Wakes every waiter; the queue stays stopped.
    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopFlag = true;
        m_cond.notify_all();
    }

private:
    std::deque<T> m_queue;
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_stopFlag = false;
};
