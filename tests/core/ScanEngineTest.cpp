// The scan engine against the forum simulator: which pages it reads, the
// events of a pass, what it remembers between passes, its log lines, faults,
// and starting and stopping.

#include "EngineTestSupport.h"

#include <forumlink/TiebaClawerProxy.h>


#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

using namespace engine_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Members are built in declaration order and destroyed in reverse, so the order of the fields
// matters: `world` comes first and goes last, because the listeners, the drain and the scan work
// against it. The destructor body runs before any of that, which is why the scan is ended there by
// hand.
class ScanEngineTest : public ::testing::Test {
protected:
    ~ScanEngineTest() override
    {
        // The scan has to go before the drain: one still alive could queue further operations
        // after the queue was found empty.
        scan.reset();
        // Whatever the scans queued is done before the world goes.
        EXPECT_TRUE(drain.Drain(CKVNOperate::GetInstance()));
    }

    // Pages read per thread, in order, as the page event announces them.
    std::map<uint64_t, std::vector<int>> PagesRead(int passes)
    {
        // Keyed by thread id. A thread that announced no page gets no entry, so a test for "not
        // read" has to use count(): operator[] would insert an empty list.
        std::map<uint64_t, std::vector<int>> pages;
        // The page event is fired from the workers, several of which can be reading at once, so
        // the map needs a lock of its own.
        std::mutex lock;
        // The last argument is the event's result. It is left as it came, so listening does not
        // cancel the page.
        Listening page(g_scanPostPageEvent, [&](int, const ThreadInfo& thread, int number, int&) {
            std::lock_guard<std::mutex> guard(lock);
            pages[thread.tid.toULongLong()].push_back(number);
        });
        // The map is returned without taking the lock, so this relies on the workers being
        // finished once RunPasses returns.
        RunPasses(*scan, passes);
        return pages;
    }
    // A thread of `floors` floors, 30 to a page.
    uint64_t ThreadWithFloors(int floors, const std::string& title = "长贴")
    {
        // The opening post is floor 1, so the loop starts at 2: 299 floors are the thread and 298
        // replies, on ten pages with 29 floors on the last.
        const uint64_t tid = world.Thread(title, "一楼");
        for (int floor = 2; floor <= floors; ++floor)
            world.Post(tid, "第" + std::to_string(floor) + "楼");
        return tid;
    }
    // The pages of one thread asked of the simulator, in the order of its journal and cut to their
    // first parameter, such as "pn=3". Unlike PagesRead, which sees what the engine announces,
    // this sees what was really requested.
    std::vector<std::string> PostPagesFetched(uint64_t tid) const
    {
        std::vector<std::string> pages;
        // The whole path is compared, so thread 12 does not pick up the requests of thread 123. A
        // query without '&' is kept whole, since find then gives npos.
        for (const forumsim::JournalEntry& entry : world.Requests("web.post"))
            if (entry.path == "/p/" + std::to_string(tid))
                pages.push_back(entry.query.substr(0, entry.query.find('&')));
        return pages;
    }
    // This member hides the function of the same name in engine_test, so the call has to be
    // qualified to reach it.
    void HoldAnswers(std::vector<std::string> endpoints) { engine_test::HoldAnswers(world, std::move(endpoints)); }

    EngineWorld world;
    // Set: every operation the scan hands over is vetoed, so the forum stays as it is.
    std::atomic<bool> vetoOperations{false};
    // Declared after `vetoOperations`, which the handler reads through `this`. The flag is atomic
    // because a test sets it on its own thread while operations may be handed over on another.
    Listening veto{g_preOperateEvent, [this](const Operation& op, int& result) {
                       if (vetoOperations)
                           result = 0;
                   }};
    OperationDrain drain;
    // Declared last, so that the world and the veto are in place before there is a scan.
    std::unique_ptr<TestScan> scan = std::make_unique<TestScan>();
};

TEST_F(ScanEngineTest, ReadsTheListPageItIsGiven)
{
    // The page box is typed by hand: its leading number counts, and anything
    // that is no page at all starts on the first.
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("1"), "&pn=0"},      {QStringLiteral("3"), "&pn=100"},   {QStringLiteral("2abc"), "&pn=50"},
        {QStringLiteral(" +4"), "&pn=150"},  {QStringLiteral("0"), "&pn=0"},     {QStringLiteral("-3"), "&pn=0"},
        {QString(), "&pn=0"},                {QStringLiteral("abc"), "&pn=0"},
        {QStringLiteral("99999999999"), "&pn=" + std::to_string((int64_t(std::numeric_limits<int>::max()) - 1) * 50)}};
    // The forum's pn counts threads, 50 to a page, from zero: page 3 gives (3 - 1) * 50 = 100. The
    // huge number is held at the largest int, and its offset, 107374182300, no longer fits 32
    // bits, hence the int64_t in the table.
    for (const auto& [page, pn] : cases) {
        // The first request in the journal must belong to this case, so the journal is emptied
        // only when the scan of the case before has ended.
        world.sim.ResetJournal();
        scan->StartScan(page);
        ASSERT_TRUE(WaitUntil([&] { return !world.Requests("web.forum").empty(); }));
        scan->StopScan();
        ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }));
        const std::string query = world.Requests("web.forum").front().query;
        // The expected text begins with '&', so "&pn=0" cannot pass for a query that ends in
        // "&pn=50".
        EXPECT_TRUE(query.ends_with(pn)) << S(page) << ": " << query;
    }
}

TEST_F(ScanEngineTest, WalksBackFromTheLastPageAsFarAsThePlanSays)
{
    // 299 rather than 300 floors: the reply added further down fills the tenth page and does not
    // open an eleventh, so the last page stays 10.
    const uint64_t tenPages = ThreadWithFloors(299);
    const uint64_t threePages = ThreadWithFloors(90);
    const uint64_t onePage = ThreadWithFloors(5);

    *world.config.m_scanPageCount = 3;
    // With a plan of 3 pages the walk takes page 1 and then three from the end: 10, 9, 8. For the
    // thread of one page the last page is page 1, which is not read a second time.
    std::map<uint64_t, std::vector<int>> pages = PagesRead(1);
    EXPECT_THAT(pages[tenPages], ElementsAre(1, 10, 9, 8));
    EXPECT_THAT(pages[onePage], ElementsAre(1));

    // Never back to page 1, however many pages the plan asks for.
    world.cache.m_reply.Clear();
    *world.config.m_scanPageCount = 5;
    world.sim.ResetJournal();
    // The reply cache was emptied, so the threads count as unseen again and get the full walk.
    // Five pages are asked for, but three exist, so the walk ends at page 2.
    pages = PagesRead(1);
    EXPECT_THAT(pages[threePages], ElementsAre(1, 3, 2));
    // Each page is fetched once: page 1 is judged as the first read gave it.
    EXPECT_THAT(PostPagesFetched(threePages), ElementsAre("pn=1", "pn=3", "pn=2"));

    // A thread seen before gets page 1 and its last page only, and one
    // whose reply count and last replier are unchanged nothing at all.
    world.Post(tenPages, "新回复");
    world.sim.ResetJournal();
    // Only the ten-page thread has changed since the last pass. The plan still says 5 pages, so
    // the short read comes from the thread being known, not from the plan.
    pages = PagesRead(1);
    EXPECT_THAT(pages[tenPages], ElementsAre(1, 10));
    EXPECT_EQ(pages.count(threePages), 0u);
    // The journal confirms that an unchanged thread costs no request, which the missing page event
    // alone would not show.
    EXPECT_TRUE(PostPagesFetched(onePage).empty());
}

TEST_F(ScanEngineTest, APassFiresItsEventsInOrder)
{
    world.Thread("甲", "正文");
    world.Thread("乙", "正文");
    *world.config.m_threadCount = 2;
    std::vector<std::string> events;
    std::mutex lock;
    // The handlers run on the scan's thread and on its workers, so the shared list is only touched
    // under the lock.
    auto note = [&](std::string name) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(name));
    };
    Listening a(g_scanThreadStartEvent, [&](int&) { note("scan start"); });
    Listening b(g_scanOnceStartEvent, [&](int&) { note("pass start"); });
    Listening c(g_checkThreadIllegalEvent, [&](const ThreadInfo& t, int&, QString&, int&, int&, int&) {
        note("check " + S(t.title));
    });
    Listening d(g_preScanAllThreadsEvent, [&](int&) { note("post stage"); });
    Listening e(g_scanPostThreadStartEvent, [&](int, int&) { note("worker start"); });
    Listening f(g_preScanThreadEvent, [&](int, const ThreadInfo& t, int&) { note("thread " + S(t.title)); });
    Listening g(g_scanPostThreadEndEvent, [&](int) { note("worker end"); });
    Listening h(g_scanOnceEndEvent, [&] { note("pass end"); });
    Listening i(g_scanThreadEndEvent, [&] { note("scan end"); });

    RunPasses(*scan, 1);

    // The list is newest first; the workers take its threads in any order.
    ASSERT_GE(events.size(), 11u);
    // One pass over two threads with two workers gives 13 events: five before the workers, six
    // from them and two at the end. The size is asserted first because the iterator arithmetic
    // here and below would otherwise leave the vector.
    EXPECT_THAT(std::vector<std::string>(events.begin(), events.begin() + 5),
                ElementsAre("scan start", "pass start", "check 乙", "check 甲", "post stage"));
    EXPECT_THAT(std::vector<std::string>(events.end() - 2, events.end()), ElementsAre("pass end", "scan end"));
    std::vector<std::string> workers(events.begin() + 5, events.end() - 2);
    std::vector<std::string> expected = {"worker start", "worker start", "thread 乙", "thread 甲", "worker end",
                                         "worker end"};
    // Two workers interleave freely, so the middle part is compared as a sorted multiset. Its
    // order is checked only at its two ends, below.
    std::sort(workers.begin(), workers.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(workers, expected);
    // Each worker's own events are framed by its start and end.
    EXPECT_EQ(events[5], "worker start");
    // The last two entries are the ends of the pass and the scan, so the third from the end is the
    // last thing a worker did.
    EXPECT_EQ(events[events.size() - 3], "worker end");
}

TEST_F(ScanEngineTest, APassWithoutWorkersFindsNoNewPosts)
{
    world.Thread("甲", "正文");
    struct Case {
        int onlyScanTitle;
        int threadCount;
        bool postStage;
    };
    // Two ways to have no workers: scanning titles only skips the post stage although two workers
    // are configured, while zero workers still enters the stage, and fires its event, but starts
    // nobody.
    for (const Case& c : {Case{1, 2, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(c.threadCount);
        *world.config.m_onlyScanTitle = c.onlyScanTitle;
        *world.config.m_threadCount = c.threadCount;
        std::atomic<int> stages{0};
        std::atomic<int> workers{0};
        Listening stage(g_preScanAllThreadsEvent, [&](int&) { ++stages; });
        Listening worker(g_scanPostThreadStartEvent, [&](int, int&) { ++workers; });
        // Emptied per case, so the two lines expected below are one for each of this case's two
        // passes.
        world.log.Clear();
        RunPasses(*scan, 2);
        EXPECT_EQ(stages, c.postStage ? 2 : 0);
        EXPECT_EQ(workers, 0);
        EXPECT_EQ(world.log.LinesWith(QStringLiteral("，没有发现新帖子</font>")).size(), 2);
        // The journal is not reset between the cases, so this covers the passes of the earlier
        // case too.
        EXPECT_TRUE(world.Requests("web.post").empty());
    }
}

TEST_F(ScanEngineTest, JudgesEachItemOnceButAskedSubPostsEveryTime)
{
    const uint64_t tid = world.Thread("代开发票", "正文");
    const uint64_t pid = world.Post(tid, "加微信");
    world.SubPost(tid, pid, "兼职日结");
    std::atomic<int> threadChecks{0};
    std::atomic<int> postChecks{0};
    std::atomic<int> lzlChecks{0};
    // What a judging listener does to condemn an item: a result of 1 flags it, and the message
    // becomes the text of the log line after the item's link.
    const auto flag = [](QString& message, int& result) {
        result = 1;
        message = QStringLiteral("<font color=red> 触发违规规则 </font>测试");
    };
    Listening t(g_checkThreadIllegalEvent, [&](const ThreadInfo&, int& result, QString& message, int&, int&, int&) {
        ++threadChecks;
        flag(message, result);
    });
    Listening p(g_checkPostIllegalEvent, [&](const PostInfo& post, int& result, QString& message, int&, int&, int&) {
        // The opening post and the reply added between the passes go through this event too.
        // Counting floor 2 alone leaves one post that both passes come across.
        if (post.floor == QLatin1String("2")) {
            ++postChecks;
            flag(message, result);
        }
    });
    Listening l(g_checkLzlIllegalEvent, [&](const LzlInfo&, int& result, QString& message, int&, int&, int&) {
        ++lzlChecks;
        flag(message, result);
    });
    // The items stay for the next pass.
    vetoOperations = true;

    RunPasses(*scan, 1);
    // Without a new reply the second pass would skip the thread as unchanged, and the counts of 1
    // below would prove nothing about remembered items.
    world.Post(tid, "新回复");
    RunPasses(*scan, 1);

    EXPECT_EQ(threadChecks, 1);
    EXPECT_EQ(postChecks, 1);
    // The sub-post was asked about in both passes, the thread and the post only in the first.
    EXPECT_EQ(lzlChecks, 2);
    // The closing tag is left off, because the floor and the message are appended after it for
    // each kind of item.
    const QString link = QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/")
                         + QString::number(tid) + QStringLiteral("\">代开发票");
    const QString message = QStringLiteral("<font color=red> 触发违规规则 </font>测试");
    // Three lines, not four: the sub-post is flagged in both passes but logged once.
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("触发违规规则")),
                ElementsAre(link + QStringLiteral("</a>") + message, link + QStringLiteral("</a> 2楼") + message,
                            link + QStringLiteral("</a> 2楼回复") + message));
}

TEST_F(ScanEngineTest, ThreadsDeletedByTheEngineAreNotReadAgain)
{
    const uint64_t tid = world.Thread("甲", "正文");
    // The thread is entered as deleted while the simulator still lists it, so the engine has to
    // pass over it by its own record.
    world.cache.m_deletedTID.Insert(static_cast<int64_t>(tid));
    std::atomic<int> asked{0};
    Listening pre(g_preScanThreadEvent, [&](int, const ThreadInfo&, int&) { ++asked; });
    RunPasses(*scan, 1);
    // The thread is dropped before listeners are asked about it, not merely left unfetched.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(world.Requests("web.post").empty());
}

TEST_F(ScanEngineTest, OnlyAWalkScannedToItsEndIsRemembered)
{
    // 70 floors make three pages, so page 3 is where the walk back begins. Cancelling it breaks
    // the walk off, whereas cancelling page 1 still lets the thread be remembered.
    const uint64_t tid = ThreadWithFloors(70);
    struct Case {
        int cancelled;
        bool remembered;
    };
    for (const Case& c : {Case{1, true}, Case{3, false}}) {
        SCOPED_TRACE(c.cancelled);
        // The first case leaves the thread remembered. Kept, that entry would make the second pass
        // skip the thread and the check below see the old result.
        world.cache.m_reply.Clear();
        Listening cancel(g_scanPostPageEvent, [&](int, const ThreadInfo&, int page, int& result) {
            if (page == c.cancelled)
                result = 0;
        });
        RunPasses(*scan, 1);
        EXPECT_EQ(world.cache.m_reply.Contains(static_cast<int64_t>(tid)), c.remembered);
    }
}

TEST_F(ScanEngineTest, StopsAtOnceWhileWaitingBetweenPasses)
{
    world.Thread("置顶", "欢迎");
    *world.config.m_scanInterval = 600;
    Signal signal;
    bool passOver = false;
    // The end of the pass is the last event before the wait, so a stop sent after it meets the
    // scan in its interval or just about to enter it.
    Listening once(g_scanOnceEndEvent, [&] { signal.Update([&] { passOver = true; }); });
    scan->StartScan(QStringLiteral("1"));
    ASSERT_TRUE(signal.WaitFor([&] { return passOver; }));

    const auto start = std::chrono::steady_clock::now();
    scan->StopScan();
    ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }));
    // Generous: a scan that sat out its interval would take ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(world.log.Lines().last(), QStringLiteral("<font color=green>扫描结束</font>"));
}

TEST_F(ScanEngineTest, AStopRightAfterAStartIsNeverLost)
{
    *world.config.m_scanInterval = 600;
    // Stop follows start at once, so it can arrive at different points of the scan's start-up;
    // twenty rounds give it the chance. A lost stop would leave the scan in its 600-second
    // interval, far beyond the 20 seconds allowed.
    for (int i = 0; i < 20; ++i) {
        scan->StartScan(QStringLiteral("1"));
        scan->StopScan();
        ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }, 20s)) << "round " << i;
    }
}

TEST_F(ScanEngineTest, ARestartEndsTheOldScanFirst)
{
    world.Thread("置顶", "欢迎");
    *world.config.m_scanInterval = 600;
    std::vector<std::string> events;
    std::mutex lock;
    Signal signal;
    int passes = 0;
    Listening start(g_scanThreadStartEvent, [&](int&) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("start");
    });
    Listening end(g_scanThreadEndEvent, [&] {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("end");
    });
    Listening once(g_scanOnceEndEvent, [&] { signal.Update([&] { ++passes; }); });

    scan->StartScan(QStringLiteral("1"));
    ASSERT_TRUE(signal.WaitFor([&] { return passes == 1; }));
    // The first scan is now in its ten-minute interval, so the second pass awaited below can only
    // come from the new scan.
    scan->StartScan(QStringLiteral("1"));
    ASSERT_TRUE(signal.WaitFor([&] { return passes == 2; }));
    scan->StopScan();
    ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }));

    // The second "start" comes after the first "end", so the two scans never overlap. The scan is
    // over by now, so the list is read without the lock.
    EXPECT_THAT(events, ElementsAre("start", "end", "start", "end"));
    EXPECT_EQ(world.log.Lines().count(QStringLiteral("<font color=green>扫描结束</font>")), 2);
}

TEST_F(ScanEngineTest, BriefLogKeepsOnlyJudgementsAndPageFailures)
{
    const uint64_t tid = ThreadWithFloors(40, "代开发票");
    *world.config.m_briefLog = 1;
    vetoOperations = true;
    Listening flag(g_checkThreadIllegalEvent, [](const ThreadInfo&, int& result, QString& message, int&, int&, int&) {
        result = 1;
        message = QStringLiteral("违规");
    });
    // The last page is gone by the time it is read.
    Listening vanish(g_scanPostPageEvent, [&](int, const ThreadInfo&, int page, int&) {
        // The event comes before the page is fetched. Page 1 has been read by then, so deleting
        // the thread here makes just the read of page 2 fail.
        if (page == 2)
            world.forum->DeleteThread(QString::number(tid));
    });
    RunPasses(*scan, 1);
    const QString link = QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/")
                         + QString::number(tid) + QStringLiteral("\">代开发票");
    // The whole log is compared, not a selection: the line that normally closes a scan must be
    // missing as well.
    EXPECT_THAT(world.log.Lines(),
                ElementsAre(link + QStringLiteral("</a>违规"),
                            link + QStringLiteral("</a> <font color=red>获取贴子列表失败(可能已被删)，暂时跳过</font>")));
}

TEST_F(ScanEngineTest, FailedReadsAreReportedAndTriedAgain)
{
    const uint64_t tid = ThreadWithFloors(40, "长贴");
    // A failed thread list is retried after a delay, shortened here so that the test does not sit
    // it out.
    scan->SetListRetryDelay(10ms);
    const QString link = QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/")
                         + QString::number(tid) + QStringLiteral("\">长贴");

    // The thread list: the pass starts again, without its end event.
    HoldAnswers({"web.forum"});
    std::atomic<int> passStarts{0};
    Listening starts(g_scanOnceStartEvent, [&](int&) {
        // The first two starts meet a forum that does not answer. The third lifts the fault before
        // the list is read, so there are three starts and two failure lines.
        if (++passStarts == 3)
            world.sim.SetFaults({});
    });
    RunPasses(*scan, 1);
    EXPECT_EQ(passStarts, 3);
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("<font color=red>获取主题列表失败，重新开始本轮</font>")).size(), 2);

    // Page 1, then the last page: skipped for now, read again in the next pass.
    world.log.Clear();
    // The pass above read the thread to its end, so it has to be forgotten, or it would be skipped
    // as unchanged and page 1 never asked for.
    world.cache.m_reply.Clear();
    HoldAnswers({"web.post"});
    RunPasses(*scan, 1);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取贴子列表失败")),
                ElementsAre(link + QStringLiteral("</a> <font color=red>获取贴子列表失败，暂时跳过</font>")));
    world.sim.SetFaults({});
    world.log.Clear();
    // The fault is set only when page 2 is announced, so page 1 still comes through and the
    // failure falls on the last page, whose message names the timeout.
    Listening lastPage(g_scanPostPageEvent, [&](int, const ThreadInfo&, int page, int&) {
        if (page == 2)
            HoldAnswers({"web.post"});
    });
    // The reply cache is not emptied this time: the thread is read again only because the failure
    // on page 1 kept it from being remembered.
    RunPasses(*scan, 1);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取贴子列表失败")),
                ElementsAre(link + QStringLiteral("</a> <font color=red>获取贴子列表失败(超时)，暂时跳过</font>")));
    EXPECT_FALSE(world.cache.m_reply.Contains(static_cast<int64_t>(tid)));
}

TEST_F(ScanEngineTest, ReadsEachPageAndItsSubPostsOnce)
{
    // A thread of one page whose posts carry sub-posts.
    const uint64_t tid = world.Thread("闲聊", "一楼");
    for (int i = 0; i < 5; ++i)
        world.SubPost(tid, world.Post(tid, "回复"), "楼中楼");

    RunPasses(*scan, 1);
    // Added up now, because the journal is reset before the reader is tried by itself.
    const size_t scanRequests = world.Requests("web.post").size() + world.Requests("web.comments").size();
    EXPECT_EQ(world.Requests("web.post").size(), 1u);
    EXPECT_EQ(world.Requests("web.comments").size(), 1u);

    // Reading page 1 and parsing it again from its source, as the reader
    // offers, costs a second sub-post request for the very same items.
    world.sim.ResetJournal();
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
    std::vector<PostInfo> reparsedPosts;
    std::vector<LzlInfo> reparsedLzls;
    AdditionalThreadInfo addition;
    TiebaClawerProxy& reader = TiebaClawerProxy::GetInstance();
    const QString fid = world.forum->GetForumID();
    // The first read fetches the page and its sub-posts and leaves the page's source in
    // `addition`, which the second call parses without fetching the page. The sub-posts are asked
    // for each time: one page and two sub-post requests make 3, against the scan's 2.
    ASSERT_EQ(reader.GetPosts(fid, QString::number(tid), QStringLiteral("1"), posts, lzls, &addition),
              TiebaClawer::POSTS_OK);
    ASSERT_EQ(reader.GetPosts(fid, QString::number(tid), QStringLiteral("1"), addition.pageSource, reparsedPosts,
                              reparsedLzls),
              TiebaClawer::POSTS_OK);
    const size_t reparseRequests = world.Requests("web.post").size() + world.Requests("web.comments").size();
    EXPECT_EQ(scanRequests, 2u);
    EXPECT_EQ(reparseRequests, 3u);
    // Asserted rather than expected, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(reparsedLzls.size(), lzls.size());
    EXPECT_EQ(lzls.size(), 5u);
    for (size_t i = 0; i < lzls.size(); ++i)
        EXPECT_EQ(reparsedLzls[i].commentId, lzls[i].commentId);
}

}  // namespace

TEST_F(ScanEngineTest, AStopEndsTheScanWhateverTheServiceKeepsItWaitingFor)
{
    vetoOperations = true;
    const uint64_t tid = ThreadWithFloors(3, "慢贴");
    world.SubPost(tid, world.sim.Posts(tid)[1].pid, "楼中楼");
    // The three reads a scan can hang in, in the order it reaches them: the thread list, a page of
    // posts, the sub-posts of that page.
    for (const std::string endpoint : {"web.forum", "web.post", "web.comments"}) {
        SCOPED_TRACE(endpoint);
        world.cache.m_reply.Clear();
        world.sim.ResetJournal();
        world.log.Clear();
        HoldAnswersUntilStopped(world, {endpoint});
        scan->StartScan(QStringLiteral("1"));
        // The stop is sent only once the request is being held, so it has to break into a running
        // request and not merely prevent the next one.
        ASSERT_TRUE(WaitUntil([&] { return Held(world, endpoint); }));
        scan->StopScan();
        // Without the stop reaching the request, this waits for its hour.
        ASSERT_TRUE(WaitUntil([&] { return !scan->IsScanning(); }));

        ExpectNoRequestAfterNow(world, "");
        // The stop cut the request off; the service did not fail, and the
        // thread is read again by the next scan.
        EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")), IsEmpty());
        EXPECT_EQ(world.log.Lines().last(), QStringLiteral("<font color=green>扫描结束</font>"));
        EXPECT_FALSE(world.cache.m_reply.Contains(static_cast<int64_t>(tid)));
    }
}

TEST_F(ScanEngineTest, ReadsThatFailUnseenAreReportedAndReadAgain)
{
    scan->SetListRetryDelay(10ms);
    const uint64_t tid = ThreadWithFloors(40, "长贴");
    world.SubPost(tid, world.sim.Posts(tid)[1].pid, "一楼中楼");
    // Index 35 is floor 36, on the second page of 30 floors, so each of the two pages has a
    // sub-post of its own.
    world.SubPost(tid, world.sim.Posts(tid)[35].pid, "二页楼中楼");
    const QString link = QStringLiteral("<a href=\"") + Q(world.sim.BaseUrl()) + QStringLiteral("/p/")
                         + QString::number(tid) + QStringLiteral("\">长贴");
    std::atomic<int> subPostsJudged{0};
    Listening lzls(g_checkLzlIllegalEvent, [&](const LzlInfo&, int&, QString&, int&, int&, int&) { ++subPostsJudged; });

    // A thread list whose every record is broken is no quiet forum.
    forumsim::FaultSettings broken;
    // A share of 1 breaks each record of the list. The answer still arrives, so the failure shows
    // only in what it holds.
    broken.malformedShare = 1;
    broken.endpoints = {"web.forum"};
    world.sim.SetFaults(broken);
    std::atomic<int> passStarts{0};
    Listening starts(g_scanOnceStartEvent, [&](int&) {
        // Lifted at the second start, so exactly one try fails.
        if (++passStarts == 2)
            world.sim.SetFaults({});
    });
    RunPasses(*scan, 1);
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("<font color=red>获取主题列表失败，重新开始本轮</font>")).size(), 1);
    EXPECT_EQ(world.log.LinesWith(QStringLiteral("没有发现新帖子")).size(), 0);
    EXPECT_TRUE(QFile::exists(QStringLiteral("forum.txt")));

    // The sub-posts of both pages time out: the posts are judged, one line
    // tells of the thread, and it is read again in the next pass.
    world.cache.m_reply.Clear();
    world.log.Clear();
    // The pass that followed the broken list has already judged the sub-posts, so the count starts
    // afresh.
    subPostsJudged = 0;
    std::atomic<int> postsJudged{0};
    Listening posts(g_checkPostIllegalEvent, [&](const PostInfo&, int&, QString&, int&, int&, int&) { ++postsJudged; });
    HoldAnswers({"web.comments"});
    RunPasses(*scan, 1);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")),
                ElementsAre(link + QStringLiteral("</a> <font color=red>获取贴子列表失败(超时)，暂时跳过</font>")));
    // All 40 floors, the opening post included, are judged although neither page got its
    // sub-posts.
    EXPECT_EQ(postsJudged, 40);
    EXPECT_EQ(subPostsJudged, 0);
    EXPECT_FALSE(world.cache.m_reply.Contains(static_cast<int64_t>(tid)));
    world.sim.SetFaults({});
    world.log.Clear();
    // No clearing of the reply cache here: the thread is read again because the timeout left it
    // unremembered. Now both sub-posts arrive, and the thread is remembered.
    RunPasses(*scan, 1);
    EXPECT_THAT(world.log.LinesWith(QStringLiteral("获取")), IsEmpty());
    EXPECT_EQ(subPostsJudged, 2);
    EXPECT_TRUE(world.cache.m_reply.Contains(static_cast<int64_t>(tid)));
}
