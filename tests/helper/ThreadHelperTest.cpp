/*
 * Covers the waiting, thread-tracking and component start-up helpers. A counter installed as the
 * event pump shows whether a wait kept events moving, and a thread held on a condition variable
 * shows when a tracked thread counts as running. The pump hook is shared by the whole program, so
 * each test that counts pumps installs its own counter and takes it out again.
 */
#include <helper/PlatformHooks.h>
#include <helper/ThreadHelper.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Counts pumps of the installed event hook for the test's lifetime.
class PumpCounter {
public:
    PumpCounter()
    {
        SetEventPump([this] { ++m_count; });
    }
    // The hook captures this object, so it has to go before the counter does.
    ~PumpCounter() { SetEventPump(nullptr); }
    int Count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

TEST(Delay, ZeroReturnsWithoutPumping)
{
    PumpCounter pumps;
    Delay(0);
    EXPECT_EQ(pumps.Count(), 0);
}

TEST(Delay, WaitsTheWholeDurationAndPumpsMeanwhile)
{
    PumpCounter pumps;
    const auto start = std::chrono::steady_clock::now();
    Delay(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // Slices of at most 1 ms: many pumps, however slow the machine.
    EXPECT_GE(pumps.Count(), 2);

    const int before = pumps.Count();
    DoEvents();
    EXPECT_EQ(pumps.Count(), before + 1);
}

TEST(TrackedThread, RunningUntilItsFunctionReturns)
{
    EXPECT_FALSE(IsThreadRunning(TrackedThread()));

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    TrackedThread thread([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    EXPECT_TRUE(IsThreadRunning(thread));

    // A moved thread is still watched; the emptied object is not running.
    TrackedThread moved = std::move(thread);
    EXPECT_FALSE(IsThreadRunning(thread));
    EXPECT_TRUE(IsThreadRunning(moved));

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    // The flag is set under the mutex, so the waiting thread cannot miss the change between its
    // check and its sleep.
    released.notify_all();
    while (IsThreadRunning(moved)) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(moved.joinable()) << "ended but not yet joined";
    moved.join();
    EXPECT_FALSE(IsThreadRunning(moved));
}

TEST(TrackedThread, AssignmentJoinsTheThreadItReplaces)
{
    std::atomic<bool> firstDone{false};
    TrackedThread thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        firstDone = true;
    });
    // Assigning over a joinable std::thread would terminate the program. Here the assignment must
    // block for the first thread's 20 ms, otherwise firstDone would still be false below.
    thread = TrackedThread([] {});
    EXPECT_TRUE(firstDone.load());
}

TEST(Component, InitialisationAlwaysSucceeds)
{
    EXPECT_TRUE(CoInitializeHelper());
    EXPECT_TRUE(CoInitializeHelper()) << "again on the same thread";
    CoUninitializeHelper();
    CoUninitializeHelper();
}

} // namespace
