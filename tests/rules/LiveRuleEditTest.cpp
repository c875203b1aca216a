// A keyword edited where it stands, in the live plan, inside the plan's
// change hooks (as a settings window applies its pages on "确定"), while a
// scan runs: the next pass judges by the new keyword.

#include "../core/EngineTestSupport.h"

#include <core/KeywordCondition.h>

using namespace engine_test;

namespace {

TEST(LiveRuleEditTest, KeywordEditedInPlaceReachesTheRunningScan)
{
    EngineWorld world;
    *world.config.m_delete = 1;
    *world.config.m_threadCount = 2;
    auto keyword = std::make_shared<CKeywordParam>();
    keyword->m_keyword.Set(QStringLiteral("旧广告词"), false, false);
    CIllegalRule rule;
    rule.m_name = QStringLiteral("广告");
    rule.m_conditions = {keyword};
    world.config.m_illegalRules->push_back(rule);
    const uint64_t tid = world.Thread("闲聊", "大家好");

    Signal signal;
    int passes = 0;
    Listening passEnd(g_scanOnceEndEvent, [&] { signal.Update([&] { ++passes; }); });
    TestScan scan;
    scan.StartScan(QStringLiteral("1"));
    ASSERT_TRUE(signal.WaitFor([&] { return passes >= 1; }));

    {
        world.config.OnChange();
        auto& live = static_cast<CKeywordParam&>(*(*world.config.m_illegalRules)[0].m_conditions[0]);
        live.m_keyword.Set(QStringLiteral("新广告词"), false, false);
        world.config.PostChange();
    }
    const uint64_t pid = world.Post(tid, "加群领新广告词");
    world.Post(tid, "旧广告词不再算");
    ASSERT_TRUE(WaitUntil([&] { return !world.Requests("mod.deletePost").empty(); }));
    const int seen = passes;
    ASSERT_TRUE(signal.WaitFor([&] { return passes >= seen + 2; }));
    scan.StopScan();
    while (scan.IsScanning())
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(CKVNOperate::GetInstance().WaitUntilIdle(PATIENCE));

    std::vector<std::string> deleted;
    for (const forumsim::JournalEntry& entry : world.Requests("mod.deletePost"))
        deleted.push_back(entry.detail);
    EXPECT_EQ(deleted, std::vector<std::string>{"deleted post " + std::to_string(pid)});
    EXPECT_EQ((*world.config.m_illegalRules)[0].m_trigCount, 1);
}

}  // namespace
