// The "循环封" window as the moderator uses it: the post ids follow the rows,
// OK saves what the window shows, the close box asks first.

#include <quorrin/Quorrin.h>
#include <quorrin/QuorrinDlg.h>

#include <core/Operation.h>

#include "../../gui/GuiTestSupport.h"
#include "../../gui/InputAnswer.h"
#include "../../support/ScopedWorkingFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace gui_test;

namespace {

class QuorrinDlgTest : public ::testing::Test {
protected:
    QuorrinDlgTest()
    {
        QuorrinServices services;
        services.userDir = [this] { return m_folder.Path() + "/"; };
        m_quorrin = std::make_unique<CQuorrin>(services);
    }

    void SaveList(std::vector<QString> names, std::vector<QString> pids, float interval = 2.5f)
    {
        CQuorrinConfig config;
        config.m_name = std::move(names);
        config.m_pid = std::move(pids);
        config.m_banInterval = interval;
        config.m_log = 1;
        config.m_enable = 0;
        config.m_autoQuorrin = 1;
        ASSERT_TRUE(config.Save(QuorrinConfigPath(Dir())));
        m_quorrin->OnForumSet();
        m_quorrin->WaitForRuns();
        // The day's run is done: what the window does to the date file shows.
        CQuorrinDate date;
        date.Set(QDate::currentDate());
        ASSERT_TRUE(date.Save(QuorrinDatePath(Dir())));
    }

    CQuorrinConfig Saved() const
    {
        CQuorrinConfig config;
        config.Load(QuorrinConfigPath(Dir()));
        return config;
    }
    bool DateFileExists() const { return QFile::exists(QuorrinDatePath(Dir())); }
    QString Dir() const { return m_folder.Path() + "/"; }

    // The window deletes itself once closed, from the event loop.
    static bool Gone(const QPointer<CQuorrinDlg>& dialog)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

    ScopedWorkingFolder m_folder;
    std::unique_ptr<CQuorrin> m_quorrin;
    MessageRecorder m_messages;
};

TEST_F(QuorrinDlgTest, ShowsTheListAndItsOptions)
{
    SaveList({"甲", "乙"}, {"11", "22"});
    auto* dialog = new CQuorrinDlg(*m_quorrin);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "循环封");
    ASSERT_EQ(dialog->RowCount(), 2);
    EXPECT_EQ(dialog->ItemText(0), "甲");
    EXPECT_EQ(dialog->ItemText(1), "乙");
    EXPECT_FALSE(dialog->m_enable->isChecked());
    EXPECT_TRUE(dialog->m_log->isChecked());
    EXPECT_TRUE(dialog->m_autoQuorrin->isChecked());
    EXPECT_EQ(dialog->m_interval->text(), "2.5");
    EXPECT_EQ(dialog->m_note->text(), "添加的用户，在确认贴吧后只要运行着程序会每天封禁");
    dialog->m_cancel->click();
}

TEST_F(QuorrinDlgTest, PostIdsFollowTheRowsAndOkSavesWhatTheWindowShows)
{
    SaveList({"甲", "乙", "丙"}, {"11", "22", "33"});
    QPointer<CQuorrinDlg> dialog = new CQuorrinDlg(*m_quorrin);
    dialog->show();

    dialog->SelectRow(0);
    AnswerInput("用户名：", QString(), "丁", true);
    dialog->m_add->click();  // after 甲
    dialog->SelectRow(2);
    AnswerInput("用户名：", "乙", "戊", true);
    dialog->m_modify->click();
    dialog->SelectRow(3);
    dialog->m_delete->click();  // 丙
    dialog->SelectRow(0);
    AnswerInput("用户名：", QString(), "不要了", false);
    dialog->m_add->click();  // cancelled: nothing changes
    dialog->m_enable->click();
    dialog->m_log->click();
    dialog->m_interval->clear();
    TypeText(dialog->m_interval, "100");
    dialog->m_ok->click();

    const CQuorrinConfig saved = Saved();
    EXPECT_EQ(*saved.m_name, (std::vector<QString>{"甲", "丁", "戊"}));
    EXPECT_EQ(*saved.m_pid, (std::vector<QString>{"11", "", ""}));
    EXPECT_EQ(*saved.m_enable, 1);
    EXPECT_EQ(*saved.m_log, 0);
    EXPECT_EQ(*saved.m_autoQuorrin, 1);
    // Stored as typed; the next load gives the default back.
    EXPECT_TRUE(ReadFile(QuorrinConfigPath(Dir())).contains("<BanInterval>100.000000</BanInterval>"));
    EXPECT_FLOAT_EQ(*saved.m_banInterval, 2.0f);
    EXPECT_EQ(*m_quorrin->Config().m_name, (std::vector<QString>{"甲", "丁", "戊"}));
    // Names were added: today's run may come again.
    EXPECT_FALSE(DateFileExists());
    EXPECT_TRUE(Gone(dialog));
}

TEST_F(QuorrinDlgTest, OkKeepsWhatTheBanHandlerAndARunAddedWhileTheWindowWasOpen)
{
    SaveList({"甲", "乙", "丙"}, {"11", "", "33"});
    QPointer<CQuorrinDlg> dialog = new CQuorrinDlg(*m_quorrin);
    dialog->show();

    // Meanwhile the program bans 丁, and a run finds a post of 乙.
    Operation banned(0, 0, 0, "t", std::make_unique<PostInfo>());
    banned.object->authorName = "丁";
    m_quorrin->OnPostBan(banned);
    CQuorrinConfig live = m_quorrin->Config();
    (*live.m_pid)[1] = "22";
    ASSERT_TRUE(m_quorrin->ApplyConfig(live, false));

    dialog->SelectRow(2);
    dialog->m_delete->click();  // 丙
    dialog->m_ok->click();

    EXPECT_EQ(*Saved().m_name, (std::vector<QString>{"甲", "乙", "丁"}));
    EXPECT_EQ(*Saved().m_pid, (std::vector<QString>{"11", "22", ""}));
    EXPECT_EQ(*m_quorrin->Config().m_name, (std::vector<QString>{"甲", "乙", "丁"}));
    EXPECT_FALSE(DateFileExists());
    EXPECT_TRUE(Gone(dialog));
}

TEST_F(QuorrinDlgTest, ClearingThenAddingLeavesOneUnknownPostId)
{
    SaveList({"甲", "乙"}, {"11", "22"});
    auto* dialog = new CQuorrinDlg(*m_quorrin);
    dialog->show();
    dialog->m_clear->click();
    AnswerInput("用户名：", QString(), "丙", true);
    dialog->m_add->click();
    dialog->m_ok->click();
    EXPECT_EQ(*Saved().m_name, std::vector<QString>{"丙"});
    EXPECT_EQ(*Saved().m_pid, std::vector<QString>{""});
}

TEST_F(QuorrinDlgTest, OnlyOptionsChangedKeepTheDaysRun)
{
    SaveList({"甲"}, {"11"});
    auto* dialog = new CQuorrinDlg(*m_quorrin);
    dialog->show();
    dialog->m_enable->click();
    dialog->m_ok->click();
    EXPECT_EQ(*Saved().m_enable, 1);
    EXPECT_EQ(*Saved().m_pid, std::vector<QString>{"11"});
    EXPECT_TRUE(DateFileExists());
}

TEST_F(QuorrinDlgTest, CancelAndTheCloseBoxAnswers)
{
    const struct {
        const char* what;
        bool closeBox;
        MessageAnswer answer;
        bool saved;
        bool open;
    } cases[] = {
        {"cancel", false, MessageAnswer::Cancel, false, false},
        {"close box, yes", true, MessageAnswer::Yes, true, false},
        {"close box, no", true, MessageAnswer::No, false, false},
        {"close box, cancel", true, MessageAnswer::Cancel, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveList({"甲"}, {"11"});
        std::vector<MessageRequest> asked;
        SetNotifier([&](const MessageRequest& request) {
            asked.push_back(request);
            return c.answer;
        });
        QPointer<CQuorrinDlg> dialog = new CQuorrinDlg(*m_quorrin);
        dialog->show();
        AnswerInput("用户名：", QString(), "乙", true);
        dialog->m_add->click();
        if (c.closeBox)
            dialog->close();
        else
            dialog->m_cancel->click();
        SetNotifier({});

        if (c.closeBox) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, "保存设置？");
            EXPECT_EQ(asked[0].icon, MessageIcon::Question);
            EXPECT_EQ(asked[0].buttons, MessageButtons::YesNoCancel);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_EQ(Saved().m_name->size(), c.saved ? 2u : 1u);
        EXPECT_EQ(DateFileExists(), !c.saved);
        EXPECT_EQ(!Gone(dialog), c.open);
        delete dialog.data();
    }
}

}  // namespace
