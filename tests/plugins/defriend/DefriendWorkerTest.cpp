// Batch blacklisting against the forum simulator's member list: what is
// collected, blacklisted, logged and remembered, the pauses, Stop, the
// until-no-new mode and an account that may not read the list.

#include "DefriendWorker.h"
#include "MemberPages.h"

#include "../../support/QtPrinters.h"
#include "../../support/RecordingLog.h"
#include "../../support/SimulatedForumTest.h"

#include <core/UserCache.h>

#include <helper/Encoding.h>
#include <helper/HTTPHelper.h>

#include <gtest/gtest.h>

#include <QFile>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace {

constexpr int PAGE_SIZE = 15;

class DefriendWorkerTest : public SimulatedForumTest {
protected:
    DefriendWorkerTest() : SimulatedForumTest("拉黑吧", 60, 23) {}

    void Configure(forumsim::SimulatorOptions& options) override { options.memberPageSize = PAGE_SIZE; }

    DefriendServices Services(CTiebaOperate* account = nullptr)
    {
        CTiebaOperate* used = account ? account : forum.get();
        DefriendServices services;
        services.forum = [used]() -> CTiebaOperate& { return *used; };
        services.userCache = [this]() -> CUserCache& { return cache; };
        services.log = [this](const QString& html) { log.Log(html); };
        services.status = [this](const QString& text) {
            std::function<void(const QString&)> hook;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                statuses.push_back(text);
                hook = onStatus;
            }
            if (hook)
                hook(text);
        };
        services.error = [this](const QString& text) {
            std::lock_guard<std::mutex> lock(m_lock);
            errors.push_back(text);
        };
        services.finished = [this] {
            std::lock_guard<std::mutex> lock(m_lock);
            ++finished;
        };
        services.pause = std::chrono::milliseconds(0);
        return services;
    }

    std::vector<QString> Statuses()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return statuses;
    }
    std::vector<std::string> PagesRead(uint64_t seq) const { return MemberPagesRead(*sim, seq); }
    size_t Blacklistings(uint64_t seq) const { return Requests(seq, "mod.blacklist").size(); }

    // Users added to the forum until its member list has exactly pages pages.
    void GrowTo(size_t pages)
    {
        const size_t members = sim->Forum(m_forumName).members;
        for (size_t i = members; i < pages * PAGE_SIZE; ++i) {
            forumsim::NewUser user;
            user.name = "新关注" + std::to_string(m_added++);
            sim->AddUser(user);
        }
    }
    // The forum set for a moderator below the chief, who may not read the member list.
    CTiebaOperate& JuniorModerator()
    {
        m_juniorCookie = QString::fromStdString(sim->Account(forumsim::Role::Junior).Cookie());
        m_junior = std::make_unique<CTiebaOperate>(m_juniorCookie, banDuration, banReason);
        EXPECT_EQ(m_junior->SetTieba(QString::fromUtf8(m_forumName)), CTiebaOperate::FORUM_SET);
        return *m_junior;
    }
    size_t MemberPages() const { return (sim->Forum(m_forumName).members + PAGE_SIZE - 1) / PAGE_SIZE; }

    CUserCache cache;
    RecordingLog log;
    std::mutex m_lock;
    std::vector<QString> statuses;
    std::vector<QString> errors;
    int finished = 0;
    std::function<void(const QString&)> onStatus;
    int m_added = 0;
    QString m_juniorCookie;
    std::unique_ptr<CTiebaOperate> m_junior;
};

TEST_F(DefriendWorkerTest, EveryMemberOfThePagesIsBlacklistedLoggedAndRemembered)
{
    GrowTo(4);
    const size_t members = sim->Forum(m_forumName).members;
    const uint64_t seq = LastSeq();
    CDefriendWorker worker(Services());
    worker.Start("1", "3", false);
    worker.Join();

    EXPECT_EQ(PagesRead(seq), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Blacklistings(seq), 45u);
    const forumsim::ForumRecord after = sim->Forum(m_forumName);
    EXPECT_EQ(after.blacklist.size(), 45u);
    EXPECT_EQ(after.members, members - 45u);

    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 45);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("<font color=red>拉黑 </font>")) << line.toStdString();
    EXPECT_EQ(cache.m_defriendedUser.Size(), 45u);
    for (const QString& line : lines)
        EXPECT_TRUE(cache.m_defriendedUser.Contains(line.mid(QString("<font color=red>拉黑 </font>").size())));

    // The pauses follow the 20th and the 40th, not the 45th.
    const std::vector<QString> shown = Statuses();
    std::vector<QString> beforePause;
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i] == "延迟中")
            beforePause.push_back(shown[i - 1]);
    }
    EXPECT_EQ(beforePause, (std::vector<QString>{"拉黑中，剩余25", "拉黑中，剩余5"}));
    EXPECT_EQ(shown.front(), "采集第1页");
    EXPECT_EQ(shown.back(), "");
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(worker.IsRunning());
}

TEST_F(DefriendWorkerTest, AFailedBlacklistingIsLoggedWithItsRetryLinkAndNotRemembered)
{
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "4";
    faults.forcedModerationCount = 1;
    sim->SetFaults(faults);
    CDefriendWorker worker(Services());
    worker.Start("1", "1", false);
    worker.Join();

    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), PAGE_SIZE);
    const std::vector<forumsim::JournalEntry> first = Requests(0, "mod.blacklist");
    ASSERT_FALSE(first.empty());
    const size_t idAt = first[0].body.find("user_id=");
    const std::string id = first[0].body.substr(idAt + 8, first[0].body.find('&', idAt) - idAt - 8);
    EXPECT_TRUE(lines[0].endsWith("<font color=red> 失败！错误代码：4(" + GetTiebaErrorText("4") +
                                  ")</font><a href=\"df:" + QString::fromStdString(id) + "\">重试</a>"))
        << lines[0].toStdString();
    EXPECT_EQ(cache.m_defriendedUser.Size(), static_cast<size_t>(PAGE_SIZE - 1));
}

TEST_F(DefriendWorkerTest, StopDuringAPauseEndsTheRunAfterOneMoreLookAtTheCountInTheUntilNoNewMode)
{
    const struct {
        bool untilNoNew;
        std::vector<std::string> pages;
    } cases[] = {
        {false, {"1", "2", "3"}},
        {true, {"total", "1", "2", "3", "total"}},
    };
    GrowTo(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.untilNoNew ? "until no new" : "pages");
        DefriendServices services = Services();
        services.pause = std::chrono::hours(1);
        CDefriendWorker worker(services);
        onStatus = [&worker](const QString& text) {
            if (text == "延迟中")
                worker.Stop();
        };
        const uint64_t seq = LastSeq();
        const int ended = finished;
        worker.Start("1", "3", c.untilNoNew);
        worker.Join();

        EXPECT_EQ(PagesRead(seq), c.pages);
        EXPECT_EQ(Blacklistings(seq), 20u);
        EXPECT_EQ(finished, ended + 1);
        EXPECT_EQ(Statuses().back(), "");
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(DefriendWorkerTest, UntilNoNewDoesThePagesThatAppearedDuringAPassAgain)
{
    const size_t pages = MemberPages();
    const size_t members = sim->Forum(m_forumName).members;
    // Refused blacklistings keep the list as long as it was: only the
    // newcomers make it grow.
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "-1";
    sim->SetFaults(faults);
    bool grown = false;
    onStatus = [&](const QString& text) {
        if (!grown && text.startsWith("拉黑中")) {
            grown = true;
            GrowTo(pages + 2);
        }
    };
    const uint64_t seq = LastSeq();
    CDefriendWorker worker(Services());
    worker.Start("1", QString::number(pages), true);
    worker.Join();

    std::vector<std::string> expected{"total"};
    for (size_t p = 1; p <= pages; ++p)
        expected.push_back(std::to_string(p));
    for (const char* more : {"total", "1", "2", "total"})
        expected.push_back(more);
    EXPECT_EQ(PagesRead(seq), expected);
    // Every member of the first pass, then the two pages of newcomers.
    EXPECT_EQ(Blacklistings(seq), members + 2 * PAGE_SIZE);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DefriendWorkerTest, AnUnreadablePageCountEndsTheUntilNoNewModeWithAMessage)
{
    CTiebaOperate& account = JuniorModerator();
    const uint64_t seq = LastSeq();
    CDefriendWorker worker(Services(&account));
    worker.Start("1", "2", true);
    worker.Join();

    EXPECT_EQ(errors, std::vector<QString>{"获取总页数失败！"});
    EXPECT_EQ(PagesRead(seq), std::vector<std::string>{"total"});
    EXPECT_EQ(finished, 1);
}

TEST_F(DefriendWorkerTest, AnotherAccountsErrorPageIsSavedAndSkipped)
{
    CTiebaOperate& account = JuniorModerator();
    const uint64_t seq = LastSeq();
    CDefriendWorker worker(Services(&account));
    worker.Start("1", "2", false);
    worker.Join();

    EXPECT_EQ(PagesRead(seq), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Blacklistings(seq), 0u);
    QFile saved("defriend.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ANSI2W(saved.readAll()).contains("您没有权限访问该页面"));
    EXPECT_EQ(finished, 1);
}

TEST_F(DefriendWorkerTest, APageThatTimedOutIsReadAgain)
{
    SetHTTPTimeLimit(200);
    forumsim::FaultSettings faults;
    faults.noAnswerShare = 0.5;
    faults.holdMs = 1000;
    faults.endpoints = {"web.members"};
    sim->SetFaults(faults);
    const uint64_t seq = LastSeq();
    CDefriendWorker worker(Services());
    worker.Start("1", "3", false);
    worker.Join();
    SetHTTPTimeLimit(0);

    const std::vector<std::string> pages = PagesRead(seq);
    EXPECT_GT(pages.size(), 3u);
    EXPECT_EQ(Blacklistings(seq), 45u);
    EXPECT_FALSE(QFile::exists("defriend.txt"));
}

TEST_F(DefriendWorkerTest, DestroyingTheWorkerEndsARunningPause)
{
    DefriendServices services = Services();
    services.pause = std::chrono::hours(1);
    std::mutex lock;
    std::condition_variable paused;
    bool inPause = false;
    onStatus = [&](const QString& text) {
        if (text == "延迟中") {
            std::lock_guard<std::mutex> hold(lock);
            inPause = true;
            paused.notify_all();
        }
    };
    const uint64_t seq = LastSeq();
    {
        CDefriendWorker worker(services);
        worker.Start("1", "2", false);
        std::unique_lock<std::mutex> hold(lock);
        paused.wait(hold, [&] { return inPause; });
    }
    EXPECT_EQ(Blacklistings(seq), 20u);
}

}  // namespace
