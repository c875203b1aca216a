// The engines log from their own threads until their very end; the program
// replaces or removes its log (and destroys it) while they may be writing.

#include <core/CoreGlobals.h>
#include <core/ILog.h>
#include <core/KVNOperate.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A log that takes its time with each entry.
class SlowLog : public ILog {
public:
    void Log(const QString& html) override
    {
        m_started = true;
        std::this_thread::sleep_for(50ms);
        m_last = html;
        m_finished = true;
    }

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    QString m_last;
};

TEST(CoreLogTest, ALogRemovedWhileAnEntryIsWrittenIsFreeOnceTheRemovalReturns)
{
    auto log = std::make_unique<SlowLog>();
    SetCoreLog(log.get());
    std::thread engine([] { CoreLog(QStringLiteral("删除成功")); });
    while (!log->m_started)
        std::this_thread::yield();
    SetCoreLog(nullptr);
    // Destroying it now must be safe: the entry under way is written.
    EXPECT_TRUE(log->m_finished);
    EXPECT_EQ(log->m_last, QStringLiteral("删除成功"));
    log.reset();
    engine.join();

    // Later entries go nowhere.
    CoreLog(QStringLiteral("之后"));
    EXPECT_EQ(g_pLog, nullptr);
}

}  // namespace
