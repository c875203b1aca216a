// The "批量拉黑" window against the forum simulator: the page edits, the
// check box, Start and Stop, and a window closed and opened again while the
// worker goes on.

#include <defriend/Defriend.h>
#include <defriend/DefriendDlg.h>
#include "MemberPages.h"

#include "../../gui/GuiTestSupport.h"
#include "../../support/RecordingLog.h"
#include "../../support/SimulatedForumTest.h"
#include "../../support/WaitUntil.h"

#include <core/UserCache.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>


using namespace gui_test;

namespace {

class DefriendDlgTest : public SimulatedForumTest {
protected:
    DefriendDlgTest() : SimulatedForumTest("拉黑吧", 30, 31) {}

    void Configure(forumsim::SimulatorOptions& options) override { options.memberPageSize = 5; }

    std::unique_ptr<CDefriend> MakeDefriend(std::chrono::milliseconds pause = std::chrono::milliseconds(0))
    {
        DefriendServices services;
        services.forum = [this]() -> CTiebaOperate& { return *forum; };
        services.userCache = [this]() -> CUserCache& { return cache; };
        services.log = [this](const QString& html) { log.Log(html); };
        services.pause = pause;
        return std::make_unique<CDefriend>(services);
    }

    // The run's end, and what it sent to the window meanwhile.
    static void Finish(CDefriend& defriend)
    {
        defriend.Worker().Join();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> PagesRead(uint64_t seq) const { return MemberPagesRead(*sim, seq); }

    static void ExpectIdle(const CDefriendDlg& dialog)
    {
        EXPECT_TRUE(dialog.m_endPage->isEnabled());
        EXPECT_TRUE(dialog.m_untilNoNew->isEnabled());
        EXPECT_TRUE(dialog.m_start->isEnabled());
        EXPECT_FALSE(dialog.m_stop->isEnabled());
        EXPECT_TRUE(dialog.m_status->text().isEmpty());
    }

    CUserCache cache;
    RecordingLog log;
    MessageRecorder messages;
};

TEST_F(DefriendDlgTest, PagesGivenTheWrongWayRoundAreSwappedAndRun)
{
    auto defriend = MakeDefriend();
    defriend->OpenDialog();
    CDefriendDlg* dialog = defriend->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "批量拉黑");
    ExpectIdle(*dialog);
    TypeText(dialog->m_startPage, "3");
    TypeText(dialog->m_endPage, "1");
    const uint64_t seq = LastSeq();
    dialog->m_start->click();
    EXPECT_EQ(dialog->m_startPage->text(), "1");
    EXPECT_EQ(dialog->m_endPage->text(), "3");
    EXPECT_FALSE(dialog->m_start->isEnabled());
    EXPECT_TRUE(dialog->m_stop->isEnabled());
    Finish(*defriend);

    EXPECT_EQ(PagesRead(seq), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Requests(seq, "mod.blacklist").size(), 15u);
    EXPECT_EQ(log.Lines().size(), 15);
    ExpectIdle(*dialog);
}

TEST_F(DefriendDlgTest, AStartPageBelowOneIsRefused)
{
    auto defriend = MakeDefriend();
    defriend->OpenDialog();
    CDefriendDlg* dialog = defriend->Dialog();
    TypeText(dialog->m_startPage, "0");
    TypeText(dialog->m_endPage, "2");
    const uint64_t seq = LastSeq();
    dialog->m_start->click();
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, "起始页数应大于0！");
    EXPECT_EQ(messages.requests[0].icon, MessageIcon::Error);
    EXPECT_FALSE(defriend->Worker().IsRunning());
    EXPECT_TRUE(PagesRead(seq).empty());
    ExpectIdle(*dialog);
}

TEST_F(DefriendDlgTest, TheUntilNoNewSwitchFixesTheStartPageAtOne)
{
    auto defriend = MakeDefriend();
    defriend->OpenDialog();
    CDefriendDlg* dialog = defriend->Dialog();
    TypeText(dialog->m_startPage, "4");
    dialog->m_untilNoNew->click();
    EXPECT_EQ(dialog->m_startPage->text(), "1");
    EXPECT_FALSE(dialog->m_startPage->isEnabled());
    dialog->m_untilNoNew->click();
    EXPECT_EQ(dialog->m_startPage->text(), "1");
    EXPECT_TRUE(dialog->m_startPage->isEnabled());
}

TEST_F(DefriendDlgTest, TheWindowClosesWhileTheWorkerGoesOnAndOpensAgainShowingIt)
{
    auto defriend = MakeDefriend(std::chrono::hours(1));
    defriend->OpenDialog();
    QPointer<CDefriendDlg> first = defriend->Dialog();
    TypeText(first->m_startPage, "1");
    TypeText(first->m_endPage, "5");
    const uint64_t seq = LastSeq();
    first->m_start->click();
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(defriend->Worker().IsRunning());

    // Twenty members, then the pause, with no window to show it.
    ASSERT_TRUE(WaitUntil([&] { return Requests(seq, "mod.blacklist").size() >= 20u; }));
    QCoreApplication::processEvents();
    defriend->OpenDialog();
    CDefriendDlg* second = defriend->Dialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_status->text(), "拉黑中");
    EXPECT_FALSE(second->m_start->isEnabled());
    EXPECT_FALSE(second->m_startPage->isEnabled());
    EXPECT_TRUE(second->m_stop->isEnabled());
    // A second "设置" keeps the one window.
    defriend->OpenDialog();
    EXPECT_EQ(defriend->Dialog(), second);

    second->m_stop->click();
    Finish(*defriend);
    EXPECT_EQ(Requests(seq, "mod.blacklist").size(), 20u);
    ExpectIdle(*second);
}

TEST_F(DefriendDlgTest, NoForumNoWindow)
{
    QString noLogin;
    CTiebaOperate unset(noLogin, banDuration, banReason);
    DefriendServices services;
    services.forum = [&unset]() -> CTiebaOperate& { return unset; };
    CDefriend defriend(services);
    defriend.OpenDialog();
    EXPECT_EQ(defriend.Dialog(), nullptr);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, "请先确认贴吧！");
    EXPECT_EQ(messages.requests[0].icon, MessageIcon::Error);
}

}  // namespace
