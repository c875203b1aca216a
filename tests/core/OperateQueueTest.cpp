// The queue between the engines' producers and their one consumer.

#include <core/BlockingQueue.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Four threads push pairs of producer number and index while this thread pops. Items of different
// producers may interleave freely, but each producer's own indexes must arrive as 0, 1, 2 and so
// on.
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

    // Holds the index due next from each producer. After {2, 0} arrives, next[2] is 1, so a
    // repeated {2, 0} or an early {2, 2} fails the comparison.
    std::vector<int> next(PRODUCERS, 0);
    for (int received = 0; received < PRODUCERS * ITEMS;) {
        std::pair<int, int> item;
        const int popped = queue.Pop(item);
        ASSERT_NE(popped, Queue::POP_STOPPED);
        // An empty pop does not count towards the 8000 items; the loop just asks again.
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
    int popped = -1;
    std::thread consumer([&] {
        int item = 0;
        // Woken by the stop, not by an item.
        while ((popped = queue.Pop(item)) == BlockingQueue<int>::POP_EMPTY) {
        }
    });
    // Give the consumer time to fall asleep on the empty queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Stop();
    // Joining first makes the consumer's last write to popped visible here without a lock.
    consumer.join();
    EXPECT_EQ(popped, BlockingQueue<int>::POP_STOPPED);

    // Even with an item pushed after the stop, Pop must report the stop and leave the caller's
    // variable at 0.
    queue.Push(7);
    int item = 0;
    EXPECT_EQ(queue.Pop(item), BlockingQueue<int>::POP_STOPPED);
    EXPECT_EQ(item, 0);
}

}  // namespace
