// Authors without a user name (many newer accounts have only a display
// name): both engines against the forum simulator, whose pages leave their
// names empty as the service's do.

#include "EngineTestSupport.h"

#include <core/KeywordCondition.h>
#include <core/Rule.h>

#include <gmock/gmock.h>

using namespace engine_test;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Runs the scan and the operation engine over a simulated forum with one keyword rule, then reads
// who was banned, counted and logged. An author without a user name is kept in the trigger counts
// and the banned set under "#" and the user id, while the log shows the display name. Each test
// adds its users and items first, calls Pass(), and looks at the results only after that, because
// bans are carried out behind the scan.
class NamelessAuthorTest : public ::testing::Test {
protected:
    NamelessAuthorTest()
    {
        {
            // The inner block gives the lock back as soon as the rule is in the list.
            std::lock_guard<std::mutex> lock(world.config.m_optionsLock);
            auto keyword = std::make_shared<CKeywordParam>();
            keyword->m_range = CKeywordParam::ALL_CONTENT;
            keyword->m_keyword.Set(QStringLiteral("代开发票"), false, false);
            CIllegalRule rule;
            rule.m_name = QStringLiteral("发票广告");
            rule.m_conditions = {keyword};
            world.config.m_illegalRules->push_back(rule);
        }
        *world.config.m_banID = 1;
        *world.config.m_banTrigCount = 1;
        *world.config.m_delete = 0;
    }
    // The scan has to go while the world it reads still stands.
    ~NamelessAuthorTest() override { scan.reset(); }

    void Pass()
    {
        // The end of a scan pass does not mean its bans are done: they wait in the operation
        // queue, so that is drained too.
        RunPasses(*scan, 1);
        ASSERT_TRUE(CKVNOperate::GetInstance().WaitUntilIdle(PATIENCE));
    }
    std::vector<uint64_t> BannedIds() const
    {
        // Bans of earlier passes stay in the list, and a user banned twice appears twice.
        std::vector<uint64_t> ids;
        for (const forumsim::BanRecord& ban : world.sim.Forum().bans)
            ids.push_back(ban.userId);
        return ids;
    }

    EngineWorld world;
    std::unique_ptr<TestScan> scan = std::make_unique<TestScan>();
};

// Through either ban interface of the plan: the client's names users only
// by name, so such an account is banned through its post.
TEST_F(NamelessAuthorTest, EachIsBannedAndCountedOnItsOwnAndNamedByItsDisplayName)
{
    // Both rounds share one world, so the suffix keeps their names apart and older bans have to be
    // cut off below.
    for (const int clientBan : {0, 1}) {
        SCOPED_TRACE(clientBan);
        *world.config.m_clientBanInterface = clientBan;
        const std::string suffix = std::to_string(clientBan);
        const uint64_t poster = world.sim.AddUser({"", "无名甲" + suffix, 5, true});
        const uint64_t replier = world.sim.AddUser({"", "无名乙" + suffix, 5, true});
        const uint64_t opener = world.sim.AddUser({"", "无名丙" + suffix, 5, true});
        const uint64_t tid = world.Thread("闲聊" + suffix, "大家好");
        const uint64_t pid = world.sim.AddPost({tid, {}, {forumsim::Piece::MakeText("代开发票找我")}, {}, 0, poster});
        world.sim.AddSubPost({tid, pid, {}, {forumsim::Piece::MakeText("代开发票更便宜")}, {}, 0, replier});
        // Only the title holds the keyword here. With the post and the sub-post above, each kind
        // of item has its own offender.
        world.sim.AddThread({{}, {}, "代开发票" + suffix, {forumsim::Piece::MakeText("正文")}, {}, 0, opener});
        world.cache.m_reply.Clear();
        world.log.Clear();
        const size_t bansBefore = world.sim.Forum().bans.size();
        world.sim.ResetJournal();

        Pass();
        std::vector<uint64_t> banned = BannedIds();
        // Drops the bans of the earlier round: none in the first, three in the second if the first
        // banned its three authors.
        banned.erase(banned.begin(), banned.begin() + static_cast<std::ptrdiff_t>(bansBefore));
        EXPECT_THAT(banned, UnorderedElementsAre(poster, replier, opener));
        EXPECT_TRUE(world.Requests("client.ban").empty());
        for (const uint64_t id : {poster, replier, opener}) {
            // User 42, for example, is looked up as "#42".
            const QString key = QStringLiteral("#") + QString::number(id);
            EXPECT_EQ(world.cache.m_trigCount.Find(key), 1) << id;
            EXPECT_TRUE(world.cache.m_bannedUser.Contains(key)) << id;
        }
        // Keyed by their empty name, the three authors would share one entry and count as one
        // offender.
        EXPECT_FALSE(world.cache.m_trigCount.Find(QString()).has_value());
        EXPECT_FALSE(world.cache.m_bannedUser.Contains(QString()));
        for (const char* shown : {"无名甲", "无名乙", "无名丙"})
            EXPECT_EQ(world.log.Lines().count(QStringLiteral("<font color=red>封禁 </font>") + QString::fromUtf8(shown)
                                              + Q(suffix)),
                      1)
                << shown;
        EXPECT_THAT(world.log.LinesWith(QStringLiteral("失败")), IsEmpty());
    }
}

// A cache written before authors were told apart may hold the empty name
// among the banned: it stands for no one.
TEST_F(NamelessAuthorTest, AnEmptyNameInAnOldCacheBansNoOneAlready)
{
    world.cache.m_bannedUser.Insert(QString());
    // A count of 7 is already over the limit of 2 set below, so an author mistaken for the empty
    // name would be banned at the first offence.
    world.cache.m_trigCount.Set(QString(), 7);
    const uint64_t poster = world.sim.AddUser({"", "无名丁", 5, true});
    const uint64_t tid = world.Thread("闲聊", "大家好");
    world.sim.AddPost({tid, {}, {forumsim::Piece::MakeText("代开发票找我")}, {}, 0, poster});
    *world.config.m_banTrigCount = 2;
    Pass();
    // One offence of two: counted under the author's own key, but not yet a ban.
    EXPECT_THAT(BannedIds(), IsEmpty());
    EXPECT_EQ(world.cache.m_trigCount.Find(QStringLiteral("#") + QString::number(poster)), 1);
    // The second offence brings the count to 2, and the empty entry among the banned must not make
    // the author pass for banned already.
    world.sim.AddPost({tid, {}, {forumsim::Piece::MakeText("还是代开发票")}, {}, 0, poster});
    Pass();
    EXPECT_THAT(BannedIds(), UnorderedElementsAre(poster));
}

}  // namespace
