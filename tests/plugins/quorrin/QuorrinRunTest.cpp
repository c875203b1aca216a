// Repeat-ban runs against the forum simulator: which requests go out for
// each listed user, what the log and the files show afterwards, once a day,
// and an unload in the middle of a run.

#include <quorrin/Quorrin.h>
#include <quorrin/QuorrinPostID.h>

#include "../../support/QtPrinters.h"
#include "../../support/RecordingLog.h"
#include "../../support/SimulatedForumTest.h"

#include <core/Operation.h>

#include <helper/Encoding.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>
#include <memory>
#include <mutex>

namespace {

struct BanRequest {
    std::string endpoint;  // "mod.ban" or "client.ban"
    std::string body;
    std::string code;
};

class QuorrinRunTest : public SimulatedForumTest {
protected:
    QuorrinRunTest() : SimulatedForumTest("循环吧", 40, 17) {}

    void SetUp() override
    {
        SimulatedForumTest::SetUp();
        if (HasFatalFailure())
            return;
        userDir = QDir::currentPath() + "/";
        for (const forumsim::UserRecord& user : sim->Users(m_forumName)) {
            if (user.member && user.level > 0 && !user.name.empty() && members.size() < 3)
                members.push_back(QString::fromStdString(user.name));
        }
        ASSERT_EQ(members.size(), 3u);
    }

    QuorrinServices Services()
    {
        QuorrinServices services;
        services.forum = [this]() -> CTiebaOperate& { return *forum; };
        services.log = [this](const QString& html) { log.Log(html); };
        services.userDir = [this] { return userDir; };
        services.clientBanInterface = [this] { return clientBan.load(); };
        services.today = [this] {
            std::lock_guard<std::mutex> lock(m_dayLock);
            return today;
        };
        services.onPause = [this](int ms) {
            std::lock_guard<std::mutex> lock(m_pauseLock);
            pauses.push_back(ms);
        };
        return services;
    }

    void WriteList(const std::vector<QString>& names, const std::vector<QString>& pids, float interval = 0.02f,
                   int enable = 1, int autoQuorrin = 0)
    {
        CQuorrinConfig config;
        config.m_name = names;
        config.m_pid = pids;
        config.m_banInterval = interval;
        config.m_log = 1;
        config.m_enable = enable;
        config.m_autoQuorrin = autoQuorrin;
        ASSERT_TRUE(config.Save(QuorrinConfigPath(userDir)));
    }

    CQuorrinConfig SavedList() const
    {
        CQuorrinConfig config;
        config.Load(QuorrinConfigPath(userDir));
        return config;
    }

    // A run as a forum setting starts it, waited for.
    void RunOnce(CQuorrin& quorrin)
    {
        quorrin.OnForumSet();
        quorrin.WaitForRuns();
    }

    std::vector<BanRequest> Bans(uint64_t since) const
    {
        std::vector<BanRequest> bans;
        for (const forumsim::JournalEntry& entry : sim->Journal(since)) {
            if (entry.endpoint == "mod.ban" || entry.endpoint == "client.ban")
                bans.push_back({entry.endpoint, entry.body, entry.code});
        }
        return bans;
    }
    size_t Searches(uint64_t since) const { return Requests(since, "web.search").size(); }

    static std::string NameField(const QString& name)
    {
        return "user_name%5B%5D=" + EncodeURI(name).toStdString();
    }
    static std::string PidField(const QString& pid) { return "pid%5B%5D=" + pid.toStdString(); }

    // A post of someone else: a post id the service refuses for user.
    QString PostNotBy(const QString& user) const
    {
        for (const forumsim::ThreadRecord& thread : sim->Threads(m_forumName)) {
            for (const forumsim::PostRecord& post : sim->Posts(thread.tid)) {
                if (QString::fromStdString(post.author) != user && !post.author.empty())
                    return QString::number(post.pid);
            }
        }
        return QString();
    }

    bool DateFileExists() const { return QFile::exists(QuorrinDatePath(userDir)); }

    QString userDir;
    std::vector<QString> members;
    RecordingLog log;
    std::atomic<bool> clientBan{false};
    std::mutex m_dayLock;
    QDate today{2026, 5, 4};
    std::mutex m_pauseLock;
    std::vector<int> pauses;
};

TEST_F(QuorrinRunTest, AFailedBanIsLoggedWithItsRetryLinkAndOnlySuccessesAreFollowedByTheInterval)
{
    const QString unknown = QStringLiteral("从未来过的人");
    WriteList({members[0], unknown, members[1]}, {"", "", ""}, 0.05f);
    CQuorrin quorrin(Services());
    const uint64_t seq = LastSeq();
    RunOnce(quorrin);

    const std::vector<BanRequest> bans = Bans(seq);
    ASSERT_EQ(bans.size(), 4u);
    EXPECT_NE(bans[0].body.find(NameField(members[0])), std::string::npos);
    EXPECT_EQ(bans[0].code, "0");
    // The unknown name: by name, then with whatever the search found.
    EXPECT_NE(bans[1].body.find(NameField(unknown)), std::string::npos);
    EXPECT_NE(bans[2].body.find(NameField(unknown)), std::string::npos);
    EXPECT_NE(bans[2].body.find(PidField("")), std::string::npos);
    EXPECT_EQ(bans[1].code, "74");
    EXPECT_EQ(bans[2].code, "74");
    EXPECT_NE(bans[3].body.find(NameField(members[1])), std::string::npos);
    EXPECT_EQ(bans[3].code, "0");
    EXPECT_EQ(Searches(seq), 1u);
    // One wait: after the first name; none after the failure, none after the last.
    EXPECT_EQ(pauses, std::vector<int>{50});

    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "<font color=red>封禁 </font>" + members[0]);
    EXPECT_EQ(lines[1], "<font color=red>封禁 </font>" + unknown + "<font color=red> 失败！错误代码：74(" +
                            GetTiebaErrorText("74") + ")</font><a href=\"bd:" + unknown + ",\">重试</a>");
    EXPECT_EQ(lines[2], "<font color=red>封禁 </font>" + members[1]);
    EXPECT_TRUE(DateFileExists());
}

TEST_F(QuorrinRunTest, AStalePostIdGivesWayToTheBareNameAndIsKept)
{
    const QString stale = PostNotBy(members[0]);
    ASSERT_FALSE(stale.isEmpty());
    WriteList({members[0]}, {stale});
    CQuorrin quorrin(Services());
    const uint64_t seq = LastSeq();
    RunOnce(quorrin);

    const std::vector<BanRequest> bans = Bans(seq);
    ASSERT_EQ(bans.size(), 2u);
    EXPECT_NE(bans[0].body.find(PidField(stale)), std::string::npos);
    EXPECT_EQ(bans[0].code, "74");
    EXPECT_EQ(bans[1].body.find("pid%5B%5D"), std::string::npos);
    EXPECT_EQ(bans[1].code, "0");
    EXPECT_EQ(Searches(seq), 0u);
    EXPECT_EQ(*SavedList().m_pid, std::vector<QString>{stale});
}

TEST_F(QuorrinRunTest, WhenTheNameAloneFailsAFreshPostIdIsLookedUpBannedWithAndSaved)
{
    const QString stale = PostNotBy(members[0]);
    WriteList({members[0]}, {stale});
    // The stale id and the bare name are refused; the search's post id is not.
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "74";
    faults.forcedModerationCount = 2;
    sim->SetFaults(faults);
    CQuorrin quorrin(Services());
    const uint64_t seq = LastSeq();
    RunOnce(quorrin);

    const std::vector<BanRequest> bans = Bans(seq);
    ASSERT_EQ(bans.size(), 3u);
    EXPECT_EQ(Searches(seq), 1u);
    EXPECT_EQ(bans[2].code, "0");
    const QString fresh = SavedList().m_pid->at(0);
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, stale);
    EXPECT_NE(bans[2].body.find(PidField(fresh) + "&"), std::string::npos);
    // The live list has it too: saving it at unload keeps the fresh id.
    EXPECT_EQ(quorrin.Config().m_pid->at(0), fresh);
}

TEST_F(QuorrinRunTest, TheClientInterfaceBansByNameOnly)
{
    clientBan = true;
    WriteList({members[0], members[1]}, {PostNotBy(members[0]), ""});
    CQuorrin quorrin(Services());
    const uint64_t seq = LastSeq();
    RunOnce(quorrin);

    const std::vector<BanRequest> bans = Bans(seq);
    ASSERT_EQ(bans.size(), 2u);
    for (const BanRequest& ban : bans) {
        EXPECT_EQ(ban.endpoint, "client.ban");
        EXPECT_EQ(ban.code, "0");
    }
    EXPECT_EQ(Searches(seq), 0u);
    size_t clientBans = 0;
    for (const forumsim::BanRecord& ban : sim->Forum(m_forumName).bans)
        clientBans += ban.through == "client";
    EXPECT_EQ(clientBans, 2u);
}

TEST_F(QuorrinRunTest, OneRunADayUnlessANameWasAdded)
{
    WriteList({members[0], members[1]}, {"", ""}, 0.0f, 1, 1);
    CQuorrin quorrin(Services());
    uint64_t seq = LastSeq();
    RunOnce(quorrin);
    EXPECT_EQ(Bans(seq).size(), 2u);
    CQuorrinDate date;
    ASSERT_TRUE(date.Load(QuorrinDatePath(userDir)));
    EXPECT_TRUE(date.Is(today));

    seq = LastSeq();
    RunOnce(quorrin);
    EXPECT_TRUE(Bans(seq).empty());

    // A user already listed changes nothing.
    Operation again(0, 0, 0, "t", std::make_unique<PostInfo>());
    again.object->authorName = members[0];
    quorrin.OnPostBan(again);
    EXPECT_TRUE(DateFileExists());

    Operation banned(0, 0, 0, "t", std::make_unique<PostInfo>());
    banned.object->authorName = members[2];
    quorrin.OnPostBan(banned);
    EXPECT_FALSE(DateFileExists());
    EXPECT_EQ(*quorrin.Config().m_name, (std::vector<QString>{members[0], members[1], members[2]}));
    EXPECT_EQ(*quorrin.Config().m_pid, (std::vector<QString>{"", "", ""}));
    // Setting the forum again reads the file: the name is in it.
    EXPECT_EQ(*SavedList().m_name, (std::vector<QString>{members[0], members[1], members[2]}));

    seq = LastSeq();
    quorrin.StartRun();
    quorrin.WaitForRuns();
    EXPECT_EQ(Bans(seq).size(), 3u);

    // The next day runs again.
    {
        std::lock_guard<std::mutex> lock(m_dayLock);
        today = today.addDays(1);
    }
    seq = LastSeq();
    quorrin.StartRun();
    quorrin.WaitForRuns();
    EXPECT_EQ(Bans(seq).size(), 3u);
}

TEST_F(QuorrinRunTest, ANameAddedDuringARunIsBannedByAnotherRunTheSameDay)
{
    WriteList({members[0], members[1]}, {"", ""}, 0.02f, 1, 1);
    std::unique_ptr<CQuorrin> quorrin;
    QuorrinServices services = Services();
    services.onPause = [&quorrin, this](int) {
        // The program bans someone while the run waits between its bans.
        Operation banned(0, 0, 0, "t", std::make_unique<PostInfo>());
        banned.object->authorName = members[2];
        quorrin->OnPostBan(banned);
    };
    quorrin = std::make_unique<CQuorrin>(services);
    uint64_t seq = LastSeq();
    RunOnce(*quorrin);
    EXPECT_EQ(Bans(seq).size(), 2u);
    // The run went through the list it started with, not today's list.
    EXPECT_FALSE(DateFileExists());

    seq = LastSeq();
    quorrin->StartRun();
    quorrin->WaitForRuns();
    const std::vector<BanRequest> bans = Bans(seq);
    ASSERT_EQ(bans.size(), 3u);
    EXPECT_NE(bans[2].body.find(NameField(members[2])), std::string::npos);
    EXPECT_TRUE(DateFileExists());
}

TEST_F(QuorrinRunTest, TheSettingsWindowsChangedListAllowsAnotherRunToday)
{
    WriteList({members[0]}, {""}, 0.0f);
    CQuorrin quorrin(Services());
    RunOnce(quorrin);
    ASSERT_TRUE(DateFileExists());

    CQuorrinConfig edited = quorrin.Config();
    ASSERT_TRUE(quorrin.ApplyConfig(edited, false));
    EXPECT_TRUE(DateFileExists());
    edited.m_name->push_back(members[1]);
    edited.m_pid->push_back(QString());
    ASSERT_TRUE(quorrin.ApplyConfig(edited, true));
    EXPECT_FALSE(DateFileExists());
    EXPECT_EQ(*SavedList().m_name, (std::vector<QString>{members[0], members[1]}));

    const uint64_t seq = LastSeq();
    quorrin.StartRun();
    quorrin.WaitForRuns();
    EXPECT_EQ(Bans(seq).size(), 2u);
}

TEST_F(QuorrinRunTest, AutoAddingIsOffUnlessChosen)
{
    WriteList({members[0]}, {""}, 0.0f, 1, 0);
    CQuorrin quorrin(Services());
    RunOnce(quorrin);
    Operation banned(0, 0, 0, "t", std::make_unique<PostInfo>());
    banned.object->authorName = members[2];
    quorrin.OnPostBan(banned);
    EXPECT_EQ(*quorrin.Config().m_name, std::vector<QString>{members[0]});
    EXPECT_TRUE(DateFileExists());
}

TEST_F(QuorrinRunTest, SwitchedOffItBansNobodyAndLeavesTheDateAlone)
{
    WriteList({members[0], members[1]}, {"", ""}, 0.0f, 0);
    CQuorrin quorrin(Services());
    const uint64_t seq = LastSeq();
    RunOnce(quorrin);
    EXPECT_TRUE(Bans(seq).empty());
    EXPECT_FALSE(DateFileExists());
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(QuorrinRunTest, UnloadingDuringTheWaitBetweenTwoBansEndsTheRunBeforeTheSecond)
{
    WriteList({members[0], members[1]}, {"", ""}, 60.0f);
    std::promise<void> waiting;
    QuorrinServices services = Services();
    services.onPause = [&waiting](int) { waiting.set_value(); };
    auto quorrin = std::make_unique<CQuorrin>(services);
    quorrin->StartDailyTimer();
    const uint64_t seq = LastSeq();
    quorrin->OnForumSet();
    waiting.get_future().wait();
    quorrin.reset();

    const std::vector<BanRequest> bans = Bans(seq);
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_NE(bans[0].body.find(NameField(members[0])), std::string::npos);
    // Cut short, the run is not the day's.
    EXPECT_FALSE(DateFileExists());
}

TEST_F(QuorrinRunTest, TheDailyTimerStartsRunsWhileAForumIsSet)
{
    WriteList({members[0]}, {""}, 0.0f);
    std::mutex lock;
    std::condition_variable logged;
    int days = 0;
    int bans = 0;
    QuorrinServices services = Services();
    services.dayLength = std::chrono::milliseconds(1);
    // Every run on a day of its own, so each one bans.
    services.today = [&] {
        std::lock_guard<std::mutex> hold(lock);
        return QDate(2026, 1, 1).addDays(++days);
    };
    services.log = [&](const QString&) {
        std::lock_guard<std::mutex> hold(lock);
        ++bans;
        logged.notify_all();
    };
    CQuorrin quorrin(services);
    quorrin.OnForumSet();
    quorrin.WaitForRuns();
    quorrin.StartDailyTimer();
    {
        std::unique_lock<std::mutex> hold(lock);
        // The forum setting's run, then two of the timer's.
        ASSERT_TRUE(logged.wait_for(hold, std::chrono::seconds(60), [&] { return bans >= 3; }));
    }
    quorrin.Shutdown();
}

TEST_F(QuorrinRunTest, ThePostIdLookupFindsANameThatHoldsQueryCharacters)
{
    forumsim::NewUser user;
    user.name = "广告&推广#1";
    sim->AddUser(user);
    forumsim::NewPost post;
    post.tid = sim->Threads(m_forumName).back().tid;
    post.author = user.name;
    post.content = {forumsim::Piece::MakeText("加我")};
    const uint64_t pid = sim->AddPost(post);

    EXPECT_EQ(FindQuorrinPostID(*forum, QString::fromStdString(user.name)), QString::number(pid));
    EXPECT_EQ(FindQuorrinPostID(*forum, "从未来过的人"), QString());
}

TEST_F(QuorrinRunTest, TheListChangesWhileRunsCopyIt)
{
    WriteList({members[0]}, {""}, 0.0f, 0, 1);
    CQuorrin quorrin(Services());
    quorrin.OnForumSet();
    // Runs copy the list on their threads while the ban handler adds to it.
    std::thread runs([&quorrin] {
        for (int i = 0; i < 50; ++i)
            quorrin.StartRun();
    });
    for (int i = 0; i < 50; ++i) {
        Operation banned(0, 0, 0, "t", std::make_unique<PostInfo>());
        banned.object->authorName = "新人" + QString::number(i);
        quorrin.OnPostBan(banned);
    }
    runs.join();
    quorrin.WaitForRuns();
    EXPECT_EQ(quorrin.Config().m_name->size(), 51u);
    EXPECT_EQ(quorrin.Config().m_pid->size(), 51u);
}

}  // namespace
