// Setting the forum from the main window: each way it can fail says so and
// leaves the window ready for another try; a success opens the scan
// controls for the rest of the run.

#include "MainWindowTestSupport.h"

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>

#include <helper/HTTPHelper.h>

#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QPushButton>
#include <QTimer>

using namespace mainwin_test;

namespace {

using ForumSettingTest = MainWindowTest;

size_t ForumPageRequests(const forumsim::Simulator& sim)
{
    size_t requests = 0;
    for (const forumsim::JournalEntry& entry : sim.Journal())
        requests += entry.endpoint == "web.forum";
    return requests;
}

TEST_F(ForumSettingTest, FailuresSayWhyAndLeaveTheWindowReadyForAnotherTry)
{
    OpenWindow();
    const QString chiefCookie = *g_cookieConfig.m_cookie;
    struct Case {
        const char* what;
        QString typed;
        std::function<void()> arrange;
        std::function<void()> restore;
        QString message;
    };
    const std::vector<Case> cases = {
        {"empty name", QString(), [] {}, [] {}, QStringLiteral("请输入贴吧名！")},
        {"no such forum", QStringLiteral("没有这个吧"), [] {}, [] {}, QStringLiteral("贴吧不存在！(也可能是度娘抽了...)")},
        {"no answer in time", FORUM,
         [this] {
             forumsim::FaultSettings faults;
             faults.noAnswerShare = 1.0;
             faults.holdMs = 3000;
             faults.endpoints = {"web.forum"};
             m_sim->SetFaults(faults);
             SetHTTPTimeLimit(300);
         },
         [this] {
             SetHTTPTimeLimit(0);
             m_sim->SetFaults({});
         },
         QStringLiteral("连接超时...")},
        // The account's login has expired: the service no longer knows the cookie.
        {"not logged in", FORUM, [] { *g_cookieConfig.m_cookie = QStringLiteral("BDUSS=expired;STOKEN=expired;"); },
         [chiefCookie] { *g_cookieConfig.m_cookie = chiefCookie; }, QStringLiteral("请在设置-账号管理登录百度账号")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        c.arrange();
        SetForum(c.typed);
        c.restore();
        EXPECT_EQ(m_messages.Texts(), QStringList{c.message});
        EXPECT_TRUE(m_dlg->m_forumNameEdit->isEnabled());
        EXPECT_TRUE(m_dlg->m_confirmButton->isEnabled());
        EXPECT_FALSE(m_dlg->m_startButton->isEnabled());
        EXPECT_FALSE(m_dlg->m_pageEdit->isEnabled());
        EXPECT_FALSE(m_dlg->m_explorerButton->isEnabled());
        EXPECT_EQ(m_dlg->m_stateStatic->text(), QStringLiteral("待机中"));
        EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Korvane"));
    }

    // A plug-in that refuses the forum stops the attempt before anything is asked.
    m_messages.Clear();
    const size_t requestsBefore = ForumPageRequests(*m_sim);
    const int veto = g_preSetTiebaEvent.AddListener([](const QString&, int& result) { result = 0; });
    SetForum(FORUM);
    g_preSetTiebaEvent.DeleteListener(veto);
    EXPECT_EQ(ForumPageRequests(*m_sim), requestsBefore);
    EXPECT_TRUE(m_dlg->m_forumNameEdit->isEnabled());
    EXPECT_TRUE(m_messages.Texts().isEmpty());

    // Another try after all that works.
    SetForumAndWait();
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Korvane - ") + Q(m_chief.userName));
}

TEST_F(ForumSettingTest, AnAccountWithoutModeratorRightsIsWarnedAndMayStillScan)
{
    const forumsim::AccountRecord user = m_sim->Account(forumsim::Role::None);
    const QString name = WriteAccount(Q(user.Cookie()), Q(user.userName));
    WriteSettings(name);
    OpenWindow();
    QStringList setForums;
    const int listener = g_postSetTiebaEvent.AddListener([&setForums](const QString& typed) { setForums << typed; });
    SetForum(FORUM);
    g_postSetTiebaEvent.DeleteListener(listener);

    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("您不是吧主或小吧主或语音小编，无法删帖封号！")});
    EXPECT_TRUE(m_dlg->m_startButton->isEnabled());
    EXPECT_TRUE(m_dlg->m_explorerButton->isEnabled());
    EXPECT_FALSE(m_dlg->m_forumNameEdit->isEnabled());
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Korvane - ") + name);
    EXPECT_EQ(setForums, QStringList{FORUM});
    // The forum is remembered for the account at once.
    QFile settings(USERS_DIR + name + QStringLiteral("/options.xml"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains(FORUM.toUtf8()));
}

TEST_F(ForumSettingTest, ClosingWhileTheForumIsVerifiedWaitsForTheResult)
{
    m_sim->SetFaults([] {
        forumsim::FaultSettings faults;
        faults.latencyMs = 400;
        faults.endpoints = {"web.forum"};
        return faults;
    }());
    OpenWindow();
    std::vector<bool> verifyingAtClose;
    const int listener = g_mainDialogCloseEvent.AddListener(
        [this, &verifyingAtClose](int&) { verifyingAtClose.push_back(m_dlg->IsSettingTieba()); });
    // The close box, clicked while the window waits for the service.
    QTimer::singleShot(100, m_dlg.get(), [this] { m_dlg->close(); });
    SetForum(FORUM);
    g_mainDialogCloseEvent.DeleteListener(listener);

    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(verifyingAtClose, std::vector<bool>{false});
    // The result was taken in before the window went: the forum is remembered.
    EXPECT_EQ(*g_userConfig.m_forumName, FORUM);
}

} // namespace
