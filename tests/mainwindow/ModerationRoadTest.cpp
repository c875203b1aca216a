// A moderator's whole session in the real main window against the forum
// simulator: set the forum, scan with a plan that flags spam, confirm two
// items and spare one, repeat a deletion the service refused through the
// log's retry link, stop, close, and find the account's files saved.

#include "MainWindowTestSupport.h"

#include <base/Paths.h>

#include <core/UserCache.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

using namespace mainwin_test;

namespace {

using ModerationRoadTest = MainWindowTest;

struct SpamPost {
    uint64_t tid = 0;
    uint64_t pid = 0;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ModerationRoadTest, SetScanConfirmRetryStopAndClose)
{
    WritePlan([](CPlan& plan) {
        std::lock_guard<std::mutex> lock(plan.m_optionsLock);
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("测试广告"), QStringLiteral("违规测试词")));
        *plan.m_autoSaveLog = 1;
    });
    // Spam as the second floor of ordinary threads, so that posts (not
    // threads) are flagged and their deletions carry "dp:" retry links.
    const auto addSpam = [this](const QString& marker) {
        forumsim::NewThread thread;
        thread.title = (QStringLiteral("闲聊") + marker).toStdString();
        thread.content = {forumsim::Piece::MakeText("大家好")};
        SpamPost spam;
        spam.tid = m_sim->AddThread(thread);
        forumsim::NewPost post;
        post.tid = spam.tid;
        post.content = {forumsim::Piece::MakeText((QStringLiteral("违规测试词 标记") + marker).toStdString())};
        post.label = forumsim::SpamKind::Keyword;
        spam.pid = m_sim->AddPost(post);
        return spam;
    };
    const SpamPost first = addSpam(QStringLiteral("甲"));
    const SpamPost spared = addSpam(QStringLiteral("乙"));
    const SpamPost second = addSpam(QStringLiteral("丙"));
    const auto deleted = [this](const SpamPost& spam) {
        for (const forumsim::PostRecord& post : m_sim->Posts(spam.tid, true)) {
            if (post.pid == spam.pid)
                return post.deleted;
        }
        return false;
    };

    OpenWindow();
    SetForum(FORUM);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char(','));
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Korvane - ") + Q(m_chief.userName));
    EXPECT_TRUE(m_dlg->m_startButton->isEnabled());
    EXPECT_TRUE(m_dlg->m_pageEdit->isEnabled());
    EXPECT_TRUE(m_dlg->m_explorerButton->isEnabled());
    EXPECT_FALSE(m_dlg->m_stopButton->isEnabled());
    EXPECT_FALSE(m_dlg->m_forumNameEdit->isEnabled());
    EXPECT_FALSE(m_dlg->m_confirmButton->isEnabled());
    EXPECT_EQ(m_dlg->m_stateStatic->text(), QStringLiteral("待机中"));
    ASSERT_TRUE(WaitFor([this] { return LogHtml().contains(QStringLiteral("确认监控贴吧：</font>") + FORUM); }));

    // The service refuses the first deletion, once.
    forumsim::FaultSettings faults;
    faults.forcedModerationCode = "4";
    faults.forcedModerationCount = 1;
    m_sim->SetFaults(faults);
    ConfirmAnswerer answerer([](const QString& text) { return !text.contains(QStringLiteral("标记乙")); });
    ClickStart();
    ASSERT_TRUE(WaitUntilScanning());
    EXPECT_FALSE(m_dlg->m_startButton->isEnabled());
    EXPECT_FALSE(m_dlg->m_pageEdit->isEnabled());

    ASSERT_TRUE(WaitFor([&] { return answerer.Answered().size() == 3; })) << answerer.Answered().join(QLatin1Char('|'));
    ASSERT_TRUE(WaitFor([&] { return deleted(first) || deleted(second); }));
    ASSERT_TRUE(WaitFor([this] { return LogHtml().contains(QStringLiteral("\"dp:")); })) << LogHtml();
    EXPECT_FALSE(deleted(first) && deleted(second)) << "the refused deletion happened anyway";
    EXPECT_FALSE(LogHtml().contains(QStringLiteral("删除成功！")));

    ASSERT_TRUE(ClickLogLink(m_dlg->m_logExplorer, QStringLiteral("dp:")));
    // The result names the floor retried.
    const QString retried = QStringLiteral("<font color=green>重试删除 </font>");
    ASSERT_TRUE(WaitFor([this] { return LogHtml().contains(QStringLiteral("<font color=green>：删除成功！</font>")); }));
    EXPECT_TRUE(LogHtml().contains(QRegularExpression(retried + QStringLiteral("<a href=\"[^\"]+\">[^<]*</a> \\d+楼<font"))))
        << LogHtml();
    EXPECT_TRUE(deleted(first));
    EXPECT_TRUE(deleted(second));
    EXPECT_FALSE(deleted(spared));

    // The service's own record: each confirmed post deleted once, the spared one never asked for.
    int firstDeletions = 0, secondDeletions = 0, sparedRequests = 0;
    for (const forumsim::JournalEntry& entry : m_sim->Journal()) {
        if (entry.endpoint != "mod.deletePost")
            continue;
        if (entry.code == "0" && entry.detail == "deleted post " + std::to_string(first.pid))
            ++firstDeletions;
        if (entry.code == "0" && entry.detail == "deleted post " + std::to_string(second.pid))
            ++secondDeletions;
        if (entry.body.find(std::to_string(spared.pid)) != std::string::npos)
            ++sparedRequests;
    }
    EXPECT_EQ(firstDeletions, 1);
    EXPECT_EQ(secondDeletions, 1);
    EXPECT_EQ(sparedRequests, 0);
    EXPECT_TRUE(g_userCache.m_ignoredPID.Contains(int64_t(spared.pid)));

    QTest::mouseClick(m_dlg->m_stopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_FALSE(m_dlg->m_stopButton->isEnabled());
    EXPECT_TRUE(m_dlg->m_pageEdit->isEnabled());

    ASSERT_TRUE(CloseWindow());
    // The account's files, the cache holding what the moderator spared.
    EXPECT_TRUE(QFile::exists(AccountFile(QStringLiteral("options.xml"))));
    EXPECT_TRUE(QFile::exists(AccountFile(QStringLiteral("ck.xml"))));
    EXPECT_TRUE(ReadFile(AccountFile(QStringLiteral("cache.xml"))).contains(QByteArray::number(qulonglong(spared.pid))));
    EXPECT_TRUE(ReadFile(AccountFile(QStringLiteral("options.xml"))).contains(FORUM.toUtf8()));
    // The plan asked for the log to be saved on closing.
    const QStringList logs = QDir(Data() + QStringLiteral("/Log")).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QString saved = QStringDecoder("GB18030").decode(ReadFile(Data() + QStringLiteral("/Log/") + logs.first()));
    EXPECT_TRUE(saved.contains(QStringLiteral("本轮扫描开始，使用方案：</font>") + PLAN));
    EXPECT_TRUE(saved.contains(QStringLiteral("<font color=green>：删除成功！</font>")));
}

} // namespace
