// test-rules --forum: the plan's rules on the forum's first page, read
// without an account and acting on nothing.

#include "CliTestSupport.h"

using namespace cli_test;

namespace {

using TestRulesForumCliTest = CliTest;

TEST_F(TestRulesForumCliTest, NamesWhatThePlanCatchesWithoutLoggingIn)
{
    const std::string keyword = m_sim->Spam().keywords.at(0);
    // The rule is given no range, and the thread below carries the keyword in its title alone, so
    // the default range has to take in titles.
    WritePlan(QStringLiteral("规则"), [&keyword](CPlan& plan) {
        plan.m_illegalRules->push_back(KeywordRule(QStringLiteral("广告词"), QString::fromStdString(keyword)));
    });
    forumsim::NewThread spam;
    spam.title = "快来看" + keyword;
    spam.content = {forumsim::Piece::MakeText("私聊")};
    const uint64_t tid = m_sim->AddThread(spam);
    // Remembers the last journal entry before the run, or 0 for an empty journal, so that the loop
    // below looks at the requests of this run.
    const uint64_t since = m_sim->Journal().empty() ? 0 : m_sim->Journal().back().seq;
    const QString forum = QString::fromStdString(m_sim->Forum().name);

    const CliResult run = Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("规则"),
                               QStringLiteral("--forum"), forum});
    ASSERT_EQ(run.exitCode, 0) << run;
    // The keyword is appended after arg has filled in the thread number, so a percent sign in it
    // could not be taken for a place marker.
    EXPECT_TRUE(run.out.contains(QStringLiteral("主题 %1 快来看").arg(tid) + QString::fromStdString(keyword) +
                                 QStringLiteral(": 触发违规规则 广告词")))
        << run;
    EXPECT_TRUE(run.out.contains(QStringLiteral("«") + QString::fromStdString(keyword) + QStringLiteral("»"))) << run;
    // The number of items judged is left open, but at least one has to be illegal: [1-9] rules out
    // a count of 0.
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("13 threads, \\d+ items judged, [1-9]\\d* illegal"))))
        << run;
    // No request may carry a user or go to a moderation endpoint, which is what running without an
    // account and only reading comes down to.
    for (const forumsim::JournalEntry& entry : m_sim->Journal(since)) {
        EXPECT_EQ(entry.endpoint.rfind("mod.", 0), std::string::npos) << entry.endpoint;
        EXPECT_TRUE(entry.user.empty()) << entry.endpoint;
    }

    const CliResult badPages = Run({QStringLiteral("test-rules"), QStringLiteral("--forum"), forum,
                                    QStringLiteral("--pages"), QStringLiteral("0")});
    EXPECT_EQ(badPages.exitCode, 2) << badPages;
    // An unreadable forum gives 1 here, whereas scan answers the same name with 4.
    const CliResult noForum = Run({QStringLiteral("test-rules"), QStringLiteral("--plan"), QStringLiteral("规则"),
                                   QStringLiteral("--forum"), QStringLiteral("没有这个吧")});
    EXPECT_EQ(noForum.exitCode, 1) << noForum;
    EXPECT_TRUE(noForum.err.contains(QStringLiteral("could not be read"))) << noForum;
    const CliResult nothing = Run({QStringLiteral("test-rules")});
    EXPECT_EQ(nothing.exitCode, 2) << nothing;
}

}  // namespace
