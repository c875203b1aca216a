// Plans applied from the window thread, one after another, while a scan runs
// and the operation engine bans and deletes what it finds: each pass and each
// operation works from one plan, never from a plan half replaced. Built for
// ThreadSanitizer too, which reports any option read without the lock.

#include "EngineTestSupport.h"

#include <core/KeywordCondition.h>
#include <core/Rule.h>

#include <utility>

using namespace engine_test;

namespace {

struct PlanTerms {
    int days;
    const char* reason;
};

// Two plans that differ in every scalar the engines read, and in their rules.
const PlanTerms PLANS[] = {
    {1, "发布广告 & 刷屏"},
    {10, "灌水=封禁十天"},
};

std::vector<CIllegalRule> SpamRules(int plan)
{
    auto keyword = std::make_shared<CKeywordParam>();
    keyword->m_range = CKeywordParam::POST_CONTENT;
    keyword->m_keyword.Set(plan == 0 ? QStringLiteral("代开发票") : QStringLiteral("代开(发票|证件)"), plan == 1,
                           false);
    CIllegalRule rule;
    rule.m_name = QStringLiteral("广告%1").arg(plan);
    rule.m_conditions = {keyword};
    return {rule};
}

// As the settings window applies a plan: every option inside one change.
void ApplyPlan(CKVNCoreConfig& config, int plan)
{
    config.OnChange();
    *config.m_banDuration = PLANS[plan].days;
    *config.m_banReason = QString::fromUtf8(PLANS[plan].reason);
    *config.m_threadCount = plan == 0 ? 2 : 4;
    *config.m_scanPageCount = plan == 0 ? 1 : 3;
    *config.m_briefLog = plan;
    *config.m_deleteInterval = 0;
    *config.m_banTrigCount = 1;
    *config.m_clientBanInterface = 0;
    *config.m_illegalRules = SpamRules(plan);
    config.PostChange();
}

}  // namespace

TEST(PlanApplyRace, PlansAppliedDuringAScanWithOperationsNeverMix)
{
    EngineWorld world(EngineWorld::Options(30));
    *world.config.m_confirm = 0;
    *world.config.m_delete = 1;
    *world.config.m_banID = 1;
    ApplyPlan(world.config, 0);
    std::vector<uint64_t> threads;
    for (const forumsim::ThreadRecord& thread : world.sim.Threads())
        threads.push_back(thread.tid);

    TestScan scan;
    std::atomic<int> passes{0};
    Listening passEnd(g_scanOnceEndEvent, [&] { ++passes; });
    scan.StartScan(QStringLiteral("1"));

    // Spam from a new author each round, so that every round can bring a ban.
    int round = 0;
    const auto giveUp = std::chrono::steady_clock::now() + PATIENCE;
    while ((passes < 4 || world.sim.Forum().bans.size() < 8) && std::chrono::steady_clock::now() < giveUp) {
        const uint64_t tid = threads[static_cast<size_t>(round) % threads.size()];
        world.Post(tid, "代开发票，联系我", "spam_" + std::to_string(round));
        ApplyPlan(world.config, round % 2);
        ++round;
        std::this_thread::sleep_for(5ms);
    }
    scan.StopScan();
    ASSERT_TRUE(WaitUntil([&] { return !scan.IsScanning(); }));
    ASSERT_TRUE(CKVNOperate::GetInstance().WaitUntilIdle(PATIENCE));

    const std::vector<forumsim::BanRecord> bans = world.sim.Forum().bans;
    ASSERT_GE(bans.size(), 8u);
    for (const forumsim::BanRecord& ban : bans) {
        const std::pair<int, std::string> terms{ban.days, ban.reason};
        const bool onePlan = terms == std::pair<int, std::string>{PLANS[0].days, PLANS[0].reason}
                             || terms == std::pair<int, std::string>{PLANS[1].days, PLANS[1].reason};
        EXPECT_TRUE(onePlan) << ban.days << " days, \"" << ban.reason << "\"";
    }
    const QStringList failures = world.log.LinesWith(QStringLiteral("失败"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}
