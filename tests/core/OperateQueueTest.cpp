// The queue between the engines' producers and their one consumer.

#include <core/BlockingQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Four threads push numbered pairs while this thread pops them. Only the order within each
// producer is checked, so any interleaving between producers passes.
TEST(OperateQueue, HandsOutEveryItemOnceInTheOrderOfEachProducer)
{
    constexpr int PRODUCERS = 4;
    constexpr int ITEMS = 2000;
    using Queue = BlockingQueue<std::pair<int, int>>;
    Queue queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p)
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < ITEMS; ++i)
                queue.Push({p, i});
        });

    // next[p] is the item number due from producer p, so a lost, repeated or reordered item breaks
    // the match: after {2, 0}, next[2] is 1 and {2, 2} would fail.
    std::vector<int> next(PRODUCERS, 0);
    for (int received = 0; received < PRODUCERS * ITEMS;) {
        std::pair<int, int> item;
        const int popped = queue.Pop(item);
        ASSERT_NE(popped, Queue::POP_STOPPED);
        if (popped == Queue::POP_EMPTY)
            continue;
        ASSERT_EQ(item.second, next[item.first]) << "producer " << item.first;
        ++next[item.first];
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();
}

TEST(OperateQueue, StopWakesAWaitingConsumerAndKeepsTheRestBack)
{
    BlockingQueue<int> queue;
    // Written by the consumer thread and read here only after join(), which orders the two
    // accesses without an atomic.
    int popped = -1;
    std::thread consumer([&] {
        int item = 0;
        // Woken by the stop, not by an item.
        while ((popped = queue.Pop(item)) == BlockingQueue<int>::POP_EMPTY) {
        }
    });
    // Give the consumer time to fall asleep on the empty queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Should the consumer not be asleep yet, its next Pop still has to report the stop, so the
    // sleep above decides which path is tested, not the result.
    queue.Stop();
    consumer.join();
    EXPECT_EQ(popped, BlockingQueue<int>::POP_STOPPED);

    // An item pushed after the stop is held back: Pop reports the stop again and leaves item at 0.
    queue.Push(7);
    int item = 0;
    EXPECT_EQ(queue.Pop(item), BlockingQueue<int>::POP_STOPPED);
    EXPECT_EQ(item, 0);
}

}  // namespace

TEST(OperateQueue, ATimedWaitEndsWithAnItemAStopOrACancellation)
{
    using Queue = BlockingQueue<int>;
    using namespace std::chrono_literals;
    // Each is met while the consumer waits without a limit in sight.
    struct Case {
        const char* what;
        std::function<void(Queue&, std::atomic<bool>&)> end;
        int expected;
    };
    const Case cases[] = {
        {"an item", [](Queue& queue, std::atomic<bool>&) { queue.Push(7); }, Queue::POP_ITEM},
        {"a stop", [](Queue& queue, std::atomic<bool>&) { queue.Stop(); }, Queue::POP_STOPPED},
        {"a cancellation",
         [](Queue& queue, std::atomic<bool>& cancelled) {
             // Set before the interrupt, so that the woken consumer finds its predicate true; the
             // other way round it could check too early and go back to waiting.
             cancelled = true;
             queue.Interrupt();
         },
         Queue::POP_EMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Queue queue;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> waiting{false};
        int item = 0;
        int popped = -1;
        std::thread consumer([&] {
            waiting = true;
            // The hour keeps a timeout from passing for a cancellation, as both give POP_EMPTY.
            popped = queue.PopFor(item, std::chrono::hours(1), [&] { return cancelled.load(); });
        });
        while (!waiting)
            std::this_thread::yield();
        c.end(queue, cancelled);
        consumer.join();
        EXPECT_EQ(popped, c.expected);
        if (c.expected == Queue::POP_ITEM) {
            EXPECT_EQ(item, 7);
        }
    }
    // Without anything to wait for, an empty queue answers at once.
    Queue queue;
    int item = 0;
    EXPECT_EQ(queue.TryPop(item), Queue::POP_EMPTY);
    // The predicate stays false, so this POP_EMPTY comes from the zero limit.
    EXPECT_EQ(queue.PopFor(item, 0ms, [] { return false; }), Queue::POP_EMPTY);
}
