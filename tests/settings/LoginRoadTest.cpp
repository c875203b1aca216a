// Logging in through the embedded browser on the simulator's login page,
// with the service's host names and cookie domains: a new user's whole road
// from the first start to a scan that uses the options he confirmed, and
// the login window's own ways to finish.

#include "LoginTestSupport.h"

#include <settings/LoginDlg.h>
#include <settings/OperatePage.h>
#include <settings/UsersPage.h>

#include <base/AppObjects.h>
#include <base/CookieConfig.h>
#include <base/CurrentUser.h>
#include <base/Paths.h>
#include <base/PlanFiles.h>

#include <forumsim/Settings.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace mainwin_test;
using namespace login_test;

namespace {

using LoginRoadTest = LoginTest;

QStringList Listed(const CUsersPage* page)
{
    QStringList names;
    for (int row = 0; row < page->m_list->count(); ++row)
        names << page->m_list->item(row)->text();
    return names;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(LoginRoadTest, ANewUserLogsInAndTheScanUsesTheOptionsHeConfirms)
{
    // A fresh data folder: no settings, no account, and the default plan
    // with one rule (rules come from the rule editor).
    ASSERT_TRUE(QFile::remove(GLOBAL_CONFIG_PATH));
    ASSERT_TRUE(QDir(USERS_DIR).removeRecursively());
    ASSERT_TRUE(QFile::remove(PlanPath(PLAN)));
    {
        CPlan plan;
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("广告"), QStringLiteral("登录测试广告")));
        *plan.m_deleteInterval = 0.0f;
        *plan.m_scanInterval = 1;
        ASSERT_TRUE(plan.Save(PlanPath(DEFAULT_PLAN_NAME)));
    }
    std::vector<std::pair<uint64_t, uint64_t>> spam;
    for (const char* marker : {"甲", "乙"}) {
        forumsim::NewThread thread;
        thread.title = std::string("闲聊") + marker;
        thread.content = {forumsim::Piece::MakeText("大家好")};
        forumsim::NewPost post;
        post.tid = m_sim->AddThread(thread);
        post.content = {forumsim::Piece::MakeText(std::string("登录测试广告 ") + marker)};
        spam.emplace_back(post.tid, m_sim->AddPost(post));
    }
    // Deletions closer together than this are refused: the plan's interval
    // of 0 would lose the second one.
    forumsim::FaultSettings faults;
    faults.minDeleteIntervalMs = 300;
    m_sim->SetFaults(faults);

    OpenWindow();
    m_settings = m_dlg->m_settingDlg;
    ASSERT_TRUE(m_settings) << "the first start opens the settings";
    EXPECT_EQ(m_settings->CurrentPage(), CSettingDlg::ABOUT_PAGE);
    ShowPage(CSettingDlg::USERS_PAGE);
    CUsersPage* users = m_settings->m_usersPage;
    EXPECT_EQ(Listed(users), QStringList{NULL_USER_NAME});

    LogInWhenAsked(m_chief);
    users->m_loginButton->click();
    // The window closed by itself once the browser was on the forum host.
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(',');
    const QString chief = Q(m_chief.userName);
    EXPECT_EQ(Listed(users), (QStringList{NULL_USER_NAME, chief}));
    EXPECT_EQ(CurrentUserName(), chief);
    EXPECT_EQ(users->m_currentUserStatic->text(), QStringLiteral("当前账号：") + chief);
    EXPECT_EQ(*g_cookieConfig.m_cookie, Q(m_chief.Cookie()));
    // Sealed on disk.
    const QByteArray stored = ReadFile(USERS_DIR + chief + QStringLiteral("/ck.xml"));
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(m_chief.bduss)));
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(m_chief.stoken)));

    ShowPage(CSettingDlg::OPERATE_PAGE);
    COperatePage* operate = m_settings->m_operatePage;
    operate->m_confirmCheck->setChecked(false);
    operate->m_banCheck->setChecked(true);
    TypeAndLeave(operate->m_banReasonEdit, QStringLiteral("发布广告 & 刷屏"));
    TypeAndLeave(operate->m_deleteIntervalEdit, QStringLiteral("0.5"));
    ClickOk();
    ASSERT_TRUE(SettingsClosed());

    SetForumAndWait();
    ClickStart();
    const auto deleted = [this](uint64_t tid, uint64_t pid) {
        for (const forumsim::PostRecord& post : m_sim->Posts(tid, true)) {
            if (post.pid == pid)
                return post.deleted;
        }
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return deleted(spam[0].first, spam[0].second) && deleted(spam[1].first, spam[1].second); }))
        << LogHtml().toStdString();
    const std::vector<forumsim::BanRecord> bans = m_sim->Forum().bans;
    ASSERT_FALSE(bans.empty());
    for (const forumsim::BanRecord& ban : bans) {
        EXPECT_EQ(Q(ban.reason), QStringLiteral("发布广告 & 刷屏"));
        EXPECT_EQ(ban.by, m_chief.userName);
    }
}

TEST_F(LoginRoadTest, TheCookiesAreAskedForOnDemandAndAListedAccountIsUpdated)
{
    // The chief's folder holds an outdated login.
    const QString chief = Q(m_chief.userName);
    const QString outdated = QStringLiteral("BDUSS=") + QString(60, QLatin1Char('o')) + QStringLiteral(";STOKEN=") +
                             QString(60, QLatin1Char('o')) + QLatin1Char(';');
    WriteAccount(outdated, chief);
    ASSERT_TRUE(OpenSettings());
    EXPECT_EQ(*g_cookieConfig.m_cookie, outdated);
    ShowPage(CSettingDlg::USERS_PAGE);
    CUsersPage* users = m_settings->m_usersPage;

    // "我已登录" before logging in finds no login cookie.
    LogInWhenAsked(m_chief, [](QWidget* window) { static_cast<CLoginDlg*>(window)->m_loginButton->click(); });
    users->m_loginButton->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("获取Cookie失败！\r\n错误代码0x80070103\r\n")});
    EXPECT_EQ(Listed(users).count(chief), 1);
    CCookieConfig stored;
    ASSERT_TRUE(stored.Load(USERS_DIR + chief + QStringLiteral("/ck.xml")));
    EXPECT_EQ(*stored.m_cookie, Q(m_chief.Cookie()));
    EXPECT_EQ(*g_cookieConfig.m_cookie, Q(m_chief.Cookie()));
}

}  // namespace
