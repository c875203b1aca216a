#pragma once
// An unbounded FIFO between any number of producer threads and one consumer.
// The operation engine feeds its confirmation and operation threads through
// two of these.

#include <chrono>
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
        return TakeLocked(out);
    }

    // Waits until an item comes, the queue is stopped, the time is up or
    // cancelled() holds (tested under the queue's lock, so a canceller that
    // calls Interrupt after making it true is never missed). POP_EMPTY when
    // no item came.
    template <class Cancelled>
    int PopFor(T& out, std::chrono::milliseconds timeout, Cancelled&& cancelled)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_cond.wait_for(lock, timeout, [&] { return m_stopFlag || !m_queue.empty() || cancelled(); });
        return TakeLocked(out);
    }

    // The oldest item if there is one, without waiting.
    int TryPop(T& out)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return TakeLocked(out);
    }

    // Wakes every waiter without stopping the queue: PopFor tests its
    // cancellation again, Pop returns POP_EMPTY.
    void Interrupt()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cond.notify_all();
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

    // Whether Stop was called: the consumer is to end.
    bool Stopped()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stopFlag;
    }

private:
    int TakeLocked(T& out)
    {
        if (m_stopFlag)
            return POP_STOPPED;
        if (m_queue.empty())
            return POP_EMPTY;
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return POP_ITEM;
    }

    std::deque<T> m_queue;
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_stopFlag = false;
};
