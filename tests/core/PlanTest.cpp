// A whole plan as the user's settings window writes it: rules of every
// built-in type but the picture one, trusted rules and threads, and a
// condition of a type this program does not know.

#include "CoreTestSupport.h"

#include <core/CoreEvents.h>
#include <core/KVNCoreConfig.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace core_test;

namespace {

const QString PLAN = QStringLiteral(KORVANE_TEST_FIXTURES "/core/plan.xml");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlanTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_plan.Load(PLAN)); }

    // Loading warns about the unknown condition; PlanFileTest checks that.
    MessageRecorder m_quiet;
    CKVNCoreConfig m_plan{"Plan"};
    CurrentConfig m_current{m_plan};
};

TEST(PlanFileTest, LoadsWarnsOnceForTheUnknownConditionAndSavesBackUnchanged)
{
    MessageRecorder messages;
    CKVNCoreConfig plan("Plan");
    ASSERT_TRUE(plan.Load(PLAN));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("未知的条件：投票条件")});

    EXPECT_EQ(*plan.m_scanInterval, 10);
    EXPECT_EQ(*plan.m_banReason, QStringLiteral("发布广告 & 刷屏"));
    EXPECT_EQ(*plan.m_deleteInterval, 1.5f);
    ASSERT_EQ(plan.m_illegalRules->size(), 6u);
    ASSERT_EQ(plan.m_trustedRules->size(), 2u);
    EXPECT_EQ(*plan.m_trustedThreads, (std::set<QString>{QStringLiteral("9001"), QStringLiteral("9002")}));

    const CIllegalRule& links = plan.m_illegalRules->at(1);
    EXPECT_EQ(links.m_name, QStringLiteral("低等级发链接"));
    EXPECT_EQ(links.m_forceToConfirm, 1);
    ASSERT_EQ(links.m_conditions.size(), 2u);
    EXPECT_EQ(links.m_conditions[0]->GetDescription(), QStringLiteral("帖子内容含有正则表达式\"https?://\\S+\""));
    EXPECT_EQ(links.m_conditions[1]->GetDescription(), QStringLiteral("等级 <= 3"));
    EXPECT_EQ(plan.m_illegalRules->at(2).m_conditions[0]->GetDescription(), QStringLiteral("未知条件：投票条件"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("plan.xml"));
    ASSERT_TRUE(plan.Save(saved));
    EXPECT_EQ(ReadAll(saved).toStdString(), ReadAll(PLAN).toStdString());
}

struct Expected {
    int result;
    QString rule;      // the rule named in the message, when illegal
    QString selected;  // the text pos/length select in the confirm dialog
    int forceToConfirm;
};

template <class Item>
void ExpectVerdict(CheckIllegalEvent<Item>& event, const Item& item, const Expected& expected)
{
    int result = 0, force = 0, pos = 0, length = 0;
    QString message;
    event(item, result, message, force, pos, length);
    EXPECT_EQ(result, expected.result);
    if (expected.result != 0) {
        EXPECT_EQ(message, QStringLiteral("<font color=red> 触发违规规则 </font>") + expected.rule);
        EXPECT_EQ(force, expected.forceToConfirm);
    }
    EXPECT_EQ(ConfirmText(item).mid(pos, length), expected.selected);
}

TEST_F(PlanTest, JudgesThreads)
{
    ExpectVerdict(g_checkThreadIllegalEvent,
                  Thread(QStringLiteral("1"), QStringLiteral("加QQ领红包"), {}, QStringLiteral("路人")),
                  {1, QStringLiteral("广告关键词"), QStringLiteral("加QQ"), 0});
    ExpectVerdict(g_checkThreadIllegalEvent, Thread(QStringLiteral("2"), QStringLiteral("出售二手显卡")),
                  {1, QStringLiteral("出售帖"), QStringLiteral("出售"), 0});
    // The whole-name test of "机器人名" leaves its candidate, the author's
    // name, in pos/length even when it fails; later rules without text
    // conditions keep it.
    ExpectVerdict(g_checkThreadIllegalEvent, Thread(QStringLiteral("3"), QStringLiteral("【公告】出售区规则")),
                  {0, {}, QStringLiteral("作者甲"), 0});
    // Threads carry no level and no floor: only text rules reach them.
    ExpectVerdict(g_checkThreadIllegalEvent,
                  Thread(QStringLiteral("4"), QStringLiteral("新人报到"), {}, QStringLiteral("abcdef1234"), 1704200000),
                  {1, QStringLiteral("机器人名"), QStringLiteral("abcdef1234"), 0});
    ExpectVerdict(g_checkThreadIllegalEvent,
                  Thread(QStringLiteral("5"), QStringLiteral("加QQ群"), {}, QStringLiteral("吧主小明")),
                  {0, {}, QStringLiteral("吧主"), 0});
}

TEST_F(PlanTest, JudgesPosts)
{
    const QString link = QStringLiteral("看这里 http://spam.example/x 免费");
    ExpectVerdict(g_checkPostIllegalEvent, Post(QStringLiteral("3"), link, QStringLiteral("2")),
                  {1, QStringLiteral("低等级发链接"), QStringLiteral("http://spam.example/x"), 1});
    ExpectVerdict(g_checkPostIllegalEvent, Post(QStringLiteral("3"), link, QStringLiteral("12")), {0, {}, {}, 0});
    // Not illegal, but the failed whole-name test of "机器人名" was the last
    // text condition tried: pos/length select the author's name.
    ExpectVerdict(g_checkPostIllegalEvent, Post(QStringLiteral("3"), link, QStringLiteral("5")),
                  {0, {}, QStringLiteral("作者乙"), 0});
    ExpectVerdict(
        g_checkPostIllegalEvent,
        Post(QStringLiteral("5"), QStringLiteral("顶"), QStringLiteral("5"), QStringLiteral("路人"), 1704200000),
        {1, QStringLiteral("新楼层刷屏"), QStringLiteral("路人"), 0});
    ExpectVerdict(
        g_checkPostIllegalEvent,
        Post(QStringLiteral("1"), QStringLiteral("顶"), QStringLiteral("5"), QStringLiteral("路人"), 1704200000),
        {0, {}, QStringLiteral("路人"), 0});
    // The rule holding the unknown condition never matches.
    ExpectVerdict(g_checkPostIllegalEvent, Post(QStringLiteral("6"), QStringLiteral("发起投票：赞成还是反对")),
                  {0, {}, QStringLiteral("作者乙"), 0});

    // The catches are counted on the rules and saved with them.
    EXPECT_EQ(m_plan.m_illegalRules->at(1).m_trigCount, 1);
    EXPECT_EQ(m_plan.m_illegalRules->at(5).m_trigCount, 1);
}

TEST_F(PlanTest, JudgesSubPosts)
{
    ExpectVerdict(g_checkLzlIllegalEvent, Lzl(QStringLiteral("2"), QStringLiteral("加qq 123456")),
                  {1, QStringLiteral("广告关键词"), QStringLiteral("加qq"), 0});
    ExpectVerdict(g_checkLzlIllegalEvent,
                  Lzl(QStringLiteral("2"), QStringLiteral("你好"), QStringLiteral("qwerty0000")),
                  {1, QStringLiteral("机器人名"), QStringLiteral("qwerty0000"), 0});
    // The sub-post hangs under floor 1, which the floor rule spares.
    ExpectVerdict(g_checkLzlIllegalEvent,
                  Lzl(QStringLiteral("1"), QStringLiteral("沙发"), QStringLiteral("路人"), 1704200000),
                  {0, {}, QStringLiteral("路人"), 0});
    ExpectVerdict(g_checkLzlIllegalEvent,
                  Lzl(QStringLiteral("4"), QStringLiteral("沙发"), QStringLiteral("路人"), 1704200000),
                  {1, QStringLiteral("新楼层刷屏"), QStringLiteral("路人"), 0});
}

TEST_F(PlanTest, CountedCatchesAreSaved)
{
    ExpectVerdict(g_checkThreadIllegalEvent, Thread(QStringLiteral("1"), QStringLiteral("加QQ领红包")),
                  {1, QStringLiteral("广告关键词"), QStringLiteral("加QQ"), 0});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("plan.xml"));
    ASSERT_TRUE(m_plan.Save(saved));

    CKVNCoreConfig reloaded("Plan");
    ASSERT_TRUE(reloaded.Load(saved));
    EXPECT_EQ(reloaded.m_illegalRules->at(0).m_trigCount, 4);
}

TEST_F(PlanTest, TrustedThreadsAreSkipped)
{
    const struct {
        QString tid;
        int result;
    } cases[] = {{QStringLiteral("9001"), 0}, {QStringLiteral("9002"), 0}, {QStringLiteral("9003"), 1}};
    for (const auto& c : cases) {
        int result = 1;
        g_preScanThreadEvent(1, Thread(c.tid, QStringLiteral("水楼")), result);
        EXPECT_EQ(result, c.result) << c.tid.toStdString();
    }
}

}  // namespace
