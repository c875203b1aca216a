// The confirmation step of the operation engine against the forum
// simulator: questions nobody answered, questions about items that went
// while they waited, and the moderator's answers for many questions at once.

#include "EngineTestSupport.h"

#include <gmock/gmock.h>

#include <set>

using namespace engine_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Puts questions to the operation engine's confirmation step and checks what each answer leaves
// behind: requests in the simulator's journal, ignored ids, trigger counts and log lines. Tests
// queue items with AddConfirm or AddOperation, a listener on g_comfirmEvent plays the moderator,
// and results are read once WaitUntilIdle returns. QuestionGate holds the engine at its first
// question, so that a test can change the queue behind it. The last test lets a real scan feed the
// engine instead.
const QString RULE_A = QStringLiteral("<font color=red> 触发违规规则 </font>广告");
// Differs from RULE_A in the rule's name only; the batch test tells rules apart by comparing the
// whole message.
const QString RULE_B = QStringLiteral("<font color=red> 触发违规规则 </font>引流");

class OperateConfirmTest : public ::testing::Test {
protected:
    OperateConfirmTest() { *world.config.m_confirm = 1; }
    // The engine's threads work on the world, so the engine is ended first.
    ~OperateConfirmTest() override { engine.reset(); }

    // A post of thread tid, as the scan hands it in.
    Operation PostOp(uint64_t tid, uint64_t pid, const QString& message = RULE_A) const
    {
        for (const forumsim::PostRecord& record : world.sim.Posts(tid, true)) {
            if (record.pid == pid) {
                Operation op(0, 0, 0, QStringLiteral("闲聊"), PostItem(record));
                op.message = message;
                return op;
            }
        }
        // A method that returns a value cannot use ASSERT, so the failure is noted and an empty
        // operation handed back.
        ADD_FAILURE() << "no post " << pid;
        return Operation();
    }
    Operation SubPostOp(uint64_t tid, uint64_t pid, uint64_t cid) const
    {
        uint32_t floor = 0;
        // The sub-post's item needs the number of its floor, which only the parent post's record
        // gives; it stays 0 if no post has this pid.
        for (const forumsim::PostRecord& record : world.sim.Posts(tid, true))
            floor = record.pid == pid ? record.floor : floor;
        for (const forumsim::SubPostRecord& record : world.sim.SubPosts(tid, pid, true)) {
            if (record.cid == cid)
                return Operation(0, 0, 0, QStringLiteral("闲聊"), LzlItem(record, floor));
        }
        ADD_FAILURE() << "no sub-post " << cid;
        return Operation();
    }
    // The ids of the posts the service was asked to delete.
    std::vector<std::string> DeletedPids() const
    {
        std::vector<std::string> pids;
        for (const forumsim::JournalEntry& entry : world.Requests("mod.deletePost")) {
            const size_t at = entry.body.find("pid=");
            // In "fid=1&pid=42&x=3" the match is at 6 and the next "&" at 12, so 12 - 6 - 4 = 2
            // characters are taken: "42". With no "&" behind it the length is huge and substr
            // stops at the end. A body without a pid is kept whole, so that it shows up in the
            // failed comparison.
            pids.push_back(at == std::string::npos ? entry.body : entry.body.substr(at + 4, entry.body.find('&', at) - at - 4));
        }
        // The ids are sorted as text ("10" before "9"), so expected lists must be sorted as
        // strings too.
        std::sort(pids.begin(), pids.end());
        return pids;
    }
    // Covers the ignored threads, posts and sub-posts and the trigger counts, but not the log or
    // the journal, which tests check themselves.
    bool NothingRecorded() const
    {
        return world.cache.m_ignoredTID.Snapshot().empty() && world.cache.m_ignoredPID.Snapshot().empty()
               && world.cache.m_ignoredLZLID.Snapshot().empty() && world.cache.m_trigCount.Snapshot().empty();
    }

    EngineWorld world;
    std::unique_ptr<TestOperate> engine = std::make_unique<TestOperate>();
};

// Holds the first question until the test opens the gate, and writes down
// the pid (or commentId) of every question asked.
class QuestionGate {
public:
    explicit QuestionGate(std::function<void(const Operation&, int&)> answer = {})
        : m_listening(g_comfirmEvent, [this, answer = std::move(answer)](const Operation& op, int& result) {
              // Whether this is the first question is settled under the lock, together with noting
              // it down; the wait comes after the update, so that WaitForFirst and Asked can look
              // in meanwhile.
              bool first = false;
              m_signal.Update([&] {
                  first = m_asked.empty();
                  m_asked.push_back(Id(op));
              });
              if (first)
                  m_signal.WaitFor([this] { return m_open; });
              // Called for every question, the held one included once the gate is open, and
              // outside the signal's lock, so the answer may call the engine. With no answer
              // given, the result stays as the engine set it, which the tests below see carried
              // out.
              if (answer)
                  answer(op, result);
          })
    {
    }
    // A test that ends early on a failed ASSERT would otherwise leave the engine waiting inside
    // the listener.
    ~QuestionGate() { Open(); }

    // Once this returns true, the engine is held in the first question and whatever is added for
    // confirmation queues up behind it.
    bool WaitForFirst()
    {
        return m_signal.WaitFor([this] { return !m_asked.empty(); });
    }
    void Open()
    {
        m_signal.Update([this] { m_open = true; });
    }
    std::vector<QString> Asked()
    {
        // The listener may still be adding to the list from the engine's side, so a copy is taken
        // under the lock.
        std::lock_guard<std::mutex> lock(m_signal.Lock());
        return m_asked;
    }

private:
    static QString Id(const Operation& op)
    {
        // The casts rely on objectType telling the real type of the item.
        switch (op.object->objectType) {
        case TBObject::POST_OBJECT:
            return static_cast<const PostInfo&>(*op.object).pid;
        case TBObject::LZL_OBJECT:
            return static_cast<const LzlInfo&>(*op.object).commentId;
        default:
            return op.object->tid;
        }
    }

    Signal m_signal;
    std::vector<QString> m_asked;
    bool m_open = false;
    // Must stay the last member: it starts listening only when the signal, the list and the flag
    // exist, and stops before they are destroyed.
    Listening m_listening;
};

// Unanswered is not the same as declined: a declined post goes into the ignored ids, as the batch
// test shows, while an unanswered one leaves no trace at all.
TEST_F(OperateConfirmTest, AQuestionNobodyAnsweredIsNeitherCarriedOutNorRecorded)
{
    // Counted inside the listener, which the engine calls, and read by the test.
    std::atomic<int> asked{0};
    Listening unanswered(g_comfirmEvent, [&](const Operation&, int& result) {
        ++asked;
        result = CONFIRM_UNANSWERED;
    });
    const uint64_t tid = world.Thread("闲聊", "正文");
    const uint64_t pid = world.Post(tid, "加微信");
    const uint64_t cid = world.SubPost(tid, pid, "兼职日结");

    engine->AddConfirm(Operation(0, 0, 0, QStringLiteral("闲聊"), ThreadItem(world, tid)));
    engine->AddConfirm(PostOp(tid, pid));
    engine->AddConfirm(SubPostOp(tid, pid, cid));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(NothingRecorded());
    EXPECT_THAT(world.log.Lines(), IsEmpty());
    // Items are put into the simulator directly, without requests, so any journal entry would come
    // from the engine.
    EXPECT_THAT(world.sim.Journal(), IsEmpty());
}

TEST_F(OperateConfirmTest, QuestionsAboutItemsOfADeletedThreadOrFloorAreDroppedUnasked)
{
    QuestionGate gate;
    const uint64_t other = world.Thread("求助", "正文");
    const uint64_t first = world.Post(other, "第一问");
    const uint64_t tid = world.Thread("刷单", "正文");
    const uint64_t post = world.Post(tid, "刷单返利");
    const uint64_t sub = world.SubPost(tid, post, "私聊");
    const uint64_t floorTid = world.Thread("闲聊", "正文");
    const uint64_t floor = world.Post(floorTid, "引流");
    const uint64_t underFloor = world.SubPost(floorTid, floor, "加群");
    const uint64_t keep = world.Post(floorTid, "广告");
    const uint64_t keptSub = world.SubPost(floorTid, keep, "广告回复");

    // The first question holds the confirmation thread while the thread and
    // the floor are deleted behind it, as the scan's own operations do.
    engine->AddConfirm(PostOp(other, first));
    ASSERT_TRUE(gate.WaitForFirst());
    engine->AddConfirm(PostOp(tid, post));
    engine->AddConfirm(SubPostOp(tid, post, sub));
    engine->AddConfirm(SubPostOp(floorTid, floor, underFloor));
    engine->AddConfirm(SubPostOp(floorTid, keep, keptSub));
    // AddOperation asks no question even with confirmation on, so both deletions can finish while
    // the gate is shut.
    engine->AddOperation(Operation(0, 0, 0, QStringLiteral("刷单"), ThreadItem(world, tid)));
    engine->AddOperation(PostOp(floorTid, floor));
    // Both deletions done and logged.
    ASSERT_TRUE(WaitUntil([&] { return world.log.LinesWith(QStringLiteral("<font color=red>删除 </font>")).size() == 2; }));
    // Four questions were queued: two fall with the thread, one with the floor, and one is left.
    // The question being asked is not counted.
    EXPECT_EQ(engine->Waiting().count, 1u) << "only the sub-post of the floor still standing waits";
    gate.Open();
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    EXPECT_THAT(gate.Asked(), ElementsAre(QString::number(first), QString::number(keptSub)));
    // Dropped is not declined: recording these ids as ignored would claim an answer nobody gave.
    EXPECT_TRUE(world.cache.m_ignoredPID.Snapshot().empty());
    EXPECT_TRUE(world.cache.m_ignoredLZLID.Snapshot().empty());
    // The one request is for the sub-post under the floor that stayed, accepted because the gate
    // left its result alone.
    EXPECT_EQ(world.Requests("mod.deleteSubPost").size(), 1u);
}

TEST_F(OperateConfirmTest, SubPostsOfAFloorDeletedBeforeThemAskForNoDeletion)
{
    *world.config.m_confirm = 0;
    const uint64_t tid = world.Thread("闲聊", "正文");
    const uint64_t floor = world.Post(tid, "引流");
    const uint64_t other = world.Post(tid, "正常回复");
    std::vector<uint64_t> under;
    for (int i = 0; i < 3; ++i)
        under.push_back(world.SubPost(tid, floor, "加群" + std::to_string(i)));
    const uint64_t elsewhere = world.SubPost(tid, other, "加群");

    // One pass: the floor, then what hangs under it and under another floor.
    engine->AddOperation(PostOp(tid, floor));
    for (uint64_t cid : under)
        engine->AddOperation(SubPostOp(tid, floor, cid));
    engine->AddOperation(SubPostOp(tid, other, elsewhere));
    ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

    EXPECT_EQ(world.Requests("mod.deletePost").size(), 1u);
    ASSERT_EQ(world.Requests("mod.deleteSubPost").size(), 1u);
    // The count alone would not tell which sub-post was asked for; the body must name the one
    // under the other floor.
    EXPECT_NE(world.Requests("mod.deleteSubPost").front().body.find(std::to_string(elsewhere)), std::string::npos);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("失败")), IsEmpty());
}

TEST_F(OperateConfirmTest, ABatchAnswerCoversExactlyTheQuestionsWaitingWhenItWasGiven)
{
    struct Case {
        const char* what;
        int result;
        bool sameRule;
        // Which of the waiting posts 1..4 (rules A, A, B, A) are deleted and
        // which ignored; post 5 (rule A) arrives after the answer and is asked.
        std::vector<int> deleted;
        std::vector<int> ignored;
        std::vector<int> asked;
    };
    const Case cases[] = {
        {"全部是", CONFIRM_ACCEPTED, false, {1, 2, 3, 4}, {}, {5}},
        {"全部否", CONFIRM_DECLINED, false, {}, {1, 2, 3, 4}, {5}},
        {"本规则全部是", CONFIRM_ACCEPTED, true, {1, 2, 4}, {}, {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, with the journal and the ignored posts emptied, since the
        // checks below read all that these hold.
        engine = std::make_unique<TestOperate>();
        world.sim.ResetJournal();
        world.cache.m_ignoredPID.Clear();
        const uint64_t tid = world.Thread("闲聊", "正文");
        std::vector<uint64_t> pids;
        // Six posts, indexed like the messages: 0 is the held question, 1 to 4 wait behind it, and
        // 5 is added during the answer.
        for (int i = 0; i <= 5; ++i)
            pids.push_back(world.Post(tid, "加微信"));
        const QString messages[] = {RULE_A, RULE_A, RULE_A, RULE_B, RULE_A, RULE_A};

        size_t counted = 0;
        // The question being asked takes the batch answer for the rest and
        // says "是" itself; the answered ones are asked no more.
        QuestionGate gate([&](const Operation& op, int& result) {
            // Only the held question gives the batch answer. For later ones the result is left
            // alone, and they are carried out.
            if (static_cast<const PostInfo&>(*op.object).pid != QString::number(pids[0]))
                return;
            // An empty filter means every waiting question. The message is copied into the filter,
            // so it does not depend on the operation being asked about.
            CKVNOperate::OperationFilter which;
            if (c.sameRule)
                which = [message = op.message](const Operation& other) { return other.message == message; };
            const CKVNOperate::WaitingQuestions waiting = engine->Waiting(which);
            counted = waiting.count;
            // Added between taking upTo and answering: post 5 matches the filter in every case, so
            // only the upTo bound keeps the batch from covering it.
            engine->AddConfirm(PostOp(tid, pids[5], messages[5]));
            engine->AnswerWaiting(c.result, waiting.upTo, which);
            result = CONFIRM_ACCEPTED;
        });
        engine->AddConfirm(PostOp(tid, pids[0], messages[0]));
        ASSERT_TRUE(gate.WaitForFirst());
        for (int i = 1; i <= 4; ++i)
            engine->AddConfirm(PostOp(tid, pids[i], messages[i]));
        gate.Open();
        ASSERT_TRUE(engine->WaitUntilIdle(PATIENCE));

        // The indices are taken by value because the held post, 0, may be added to them.
        auto ids = [&](std::vector<int> which, bool withFirst) {
            std::vector<std::string> out;
            if (withFirst)
                which.push_back(0);
            for (int i : which)
                out.push_back(std::to_string(pids[i]));
            std::sort(out.begin(), out.end());
            return out;
        };
        // In the rule case posts 1, 2 and 4 go by the batch, 3 and 5 by their own questions and 0
        // by its own, so all six are deleted. With "全部否" only 0 and 5 are.
        std::vector<int> deleted = c.deleted;
        // The questions asked after the batch are answered "是" by the gate.
        for (int i : c.asked)
            deleted.push_back(i);
        // Gives 4, 4 and 3 for the three cases; post 5 was not there yet when the count was taken.
        EXPECT_EQ(counted, c.deleted.size() + c.ignored.size());
        EXPECT_EQ(DeletedPids(), ids(deleted, true));
        std::set<int64_t> ignored;
        for (int i : c.ignored)
            ignored.insert(static_cast<int64_t>(pids[i]));
        EXPECT_EQ(world.cache.m_ignoredPID.Snapshot(), ignored);
        std::vector<QString> asked{QString::number(pids[0])};
        for (int i : c.asked)
            asked.push_back(QString::number(pids[i]));
        EXPECT_THAT(gate.Asked(), ElementsAreArray(asked));
    }
}

// The scan flags a floor and the sub-posts under it in one pass: the floor
// goes, and with it what hangs under it, without a request for each.
TEST(OperateConfirmScanTest, SubPostsOfAFloorFlaggedInTheSamePassCostNoRequest)
{
    EngineWorld world;
    const uint64_t tid = world.Thread("闲聊", "正文");
    const uint64_t floor = world.Post(tid, "加群领资料");
    for (int i = 0; i < 3; ++i)
        world.SubPost(tid, floor, "加群" + std::to_string(i));
    const uint64_t clean = world.Post(tid, "正常回复");
    const uint64_t elsewhere = world.SubPost(tid, clean, "加群私聊");
    // Leaves result and message untouched for other items, so they stay unflagged.
    const auto flag = [](const QString& content, int& result, QString& message) {
        if (content.contains(QStringLiteral("加群"))) {
            result = 1;
            message = RULE_A;
        }
    };
    // The listeners do the judging here, so the test needs no rule in the configuration.
    Listening posts(g_checkPostIllegalEvent, [&](const PostInfo& post, int& result, QString& message, int&, int&,
                                                 int&) { flag(post.content, result, message); });
    Listening lzls(g_checkLzlIllegalEvent, [&](const LzlInfo& lzl, int& result, QString& message, int&, int&,
                                               int&) { flag(lzl.content, result, message); });
    std::mutex lock;
    std::set<QString> messages;
    // Equal messages fold into one entry in the set, so the final comparison fails if an operation
    // came with another message or if none came at all.
    Listening operated(g_preOperateEvent, [&](const Operation& op, int&) {
        std::lock_guard<std::mutex> guard(lock);
        messages.insert(op.message);
    });
    world.sim.ResetJournal();

    TestScan scan;
    RunPasses(scan, 1);
    // The scan hands its operations to the shared engine, not to a TestOperate, so that is the one
    // to wait for.
    ASSERT_TRUE(CKVNOperate::GetInstance().WaitUntilIdle(PATIENCE));

    EXPECT_EQ(world.Requests("mod.deletePost").size(), 1u);
    // Four sub-posts are flagged, but the three under the deleted floor go with it, which leaves
    // one request.
    ASSERT_EQ(world.Requests("mod.deleteSubPost").size(), 1u);
    EXPECT_NE(world.Requests("mod.deleteSubPost").front().body.find(std::to_string(elsewhere)), std::string::npos);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("失败")), IsEmpty());
    // The operations carry what the judging said of them.
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(messages, std::set<QString>{RULE_A});
}

}  // namespace
