// plan new | delete | rename | set

#include "CliTestSupport.h"

#include <base/UserConfig.h>

#include <QFile>

using namespace cli_test;

namespace {

class PlanEditCliTest : public CliTest {
protected:
    // Only builds the path, so it also serves for plans that must not exist.
    QString PlanFile(const QString& name) const { return Data() + QStringLiteral("/Option/") + name + QStringLiteral(".xml"); }

    // A failed load is recorded, but the test goes on with the plan object it gets.
    std::unique_ptr<CPlan> Load(const QString& name)
    {
        auto plan = std::make_unique<CPlan>();
        EXPECT_TRUE(plan->Load(PlanFile(name))) << name.toStdString();
        return plan;
    }

    CliResult Plan(const QStringList& args) { return Run(QStringList{QStringLiteral("plan")} + args); }
};

TEST_F(PlanEditCliTest, PlansAreMadeRenamedAndDeleted)
{
    ASSERT_EQ(Plan({QStringLiteral("new"), QStringLiteral("甲"), QStringLiteral("乙")}).exitCode, 0);
    const CPlan defaults;
    // Compared with a fresh CPlan instead of a fixed number, so the test follows when a default
    // changes.
    EXPECT_EQ(*Load(QStringLiteral("甲"))->m_scanInterval, *defaults.m_scanInterval);
    EXPECT_TRUE(QFile::exists(PlanFile(QStringLiteral("乙"))));

    // Nothing is made when one of the plans exists, or a name is no file name.
    for (const QStringList& names : {QStringList{QStringLiteral("丙"), QStringLiteral("甲")},
                                     QStringList{QStringLiteral("丙"), QStringLiteral("../丁")}}) {
        const CliResult refused = Plan(QStringList{QStringLiteral("new")} + names);
        EXPECT_NE(refused.exitCode, 0) << refused;
        EXPECT_FALSE(QFile::exists(PlanFile(QStringLiteral("丙"))));
    }

    // The account in use keeps its plan under the new name.
    const forumsim::AccountRecord chief = AddAccount();
    const QString account = QString::fromStdString(chief.userName);
    CUserConfig settings;
    ASSERT_TRUE(settings.Load(AccountFile(account, QStringLiteral("options.xml"))));
    *settings.m_plan = QStringLiteral("甲");
    ASSERT_TRUE(settings.Save(AccountFile(account, QStringLiteral("options.xml"))));
    // 乙 exists already, and a rename must not overwrite it.
    const CliResult onto = Plan({QStringLiteral("rename"), QStringLiteral("甲"), QStringLiteral("乙")});
    EXPECT_EQ(onto.exitCode, 1) << onto;
    EXPECT_TRUE(QFile::exists(PlanFile(QStringLiteral("甲"))));
    const CliResult renamed = Plan({QStringLiteral("rename"), QStringLiteral("甲"), QStringLiteral("新甲")});
    ASSERT_EQ(renamed.exitCode, 0) << renamed;
    EXPECT_FALSE(QFile::exists(PlanFile(QStringLiteral("甲"))));
    // Loaded again because the object in memory still says 甲; the program changed the file.
    ASSERT_TRUE(settings.Load(AccountFile(account, QStringLiteral("options.xml"))));
    EXPECT_EQ(*settings.m_plan, QStringLiteral("新甲"));

    const CliResult deleted = Plan({QStringLiteral("delete"), QStringLiteral("新甲"), QStringLiteral("乙")});
    ASSERT_EQ(deleted.exitCode, 0) << deleted;
    // The deleted plan was the one the account uses. This is allowed, with exit code 0, but the
    // user is told what applies from now on.
    EXPECT_TRUE(deleted.err.contains(QStringLiteral("default options"))) << deleted;
    EXPECT_FALSE(QFile::exists(PlanFile(QStringLiteral("新甲"))));
    EXPECT_FALSE(QFile::exists(PlanFile(QStringLiteral("乙"))));
    EXPECT_EQ(Plan({QStringLiteral("delete"), QStringLiteral("乙")}).exitCode, 7);
}

TEST_F(PlanEditCliTest, SetTakesWhatTheSettingsWindowTakes)
{
    ASSERT_EQ(Plan({QStringLiteral("new"), QStringLiteral("甲")}).exitCode, 0);
    // All values go in with one call. 16 is the highest thread count accepted, as 17 is refused
    // below, and the ban reason has spaces and an ampersand that must survive the XML.
    const CliResult set = Plan({QStringLiteral("set"), QStringLiteral("甲"), QStringLiteral("ScanInterval=600"),
                                QStringLiteral("ThreadCount=16"), QStringLiteral("DeleteInterval=0.5"),
                                QStringLiteral("BanDuration=3"), QStringLiteral("BanID=1"),
                                QStringLiteral("BanReason=发布广告 & 刷屏"), QStringLiteral("DefriendTrigCount=9"),
                                QStringLiteral("AutoSaveLog=1"), QStringLiteral("RetryRefusedOperations=0")});
    ASSERT_EQ(set.exitCode, 0) << set;
    const std::unique_ptr<CPlan> plan = Load(QStringLiteral("甲"));
    EXPECT_EQ(*plan->m_scanInterval, 600);
    EXPECT_EQ(*plan->m_threadCount, 16);
    EXPECT_FLOAT_EQ(*plan->m_deleteInterval, 0.5f);
    EXPECT_EQ(*plan->m_banDuration, 3);
    EXPECT_EQ(*plan->m_banID, 1);
    EXPECT_EQ(*plan->m_banReason, QStringLiteral("发布广告 & 刷屏"));
    EXPECT_EQ(*plan->m_defriendTrigCount, 9);
    EXPECT_EQ(*plan->m_autoSaveLog, 1);
    EXPECT_EQ(*plan->m_retryRefusedOperations, 0);

    // Each refused value leaves the whole plan as it was, the valid one before it too.
    const QByteArray before = ReadFile(PlanFile(QStringLiteral("甲")));
    // Values just outside a range or of the wrong form, then an unknown option and one without a
    // value. A limit that is moved on purpose has to be moved here too.
    for (const char* refused : {"ScanInterval=700", "ThreadCount=0", "ThreadCount=17", "ScanPageCount=0",
                                "DeleteInterval=61", "DeleteInterval=-1", "BanDuration=7", "BanTrigCount=0",
                                "Confirm=2", "Delete=yes", "Nope=1", "ScanInterval"}) {
        // The valid ScanInterval=5 comes first and differs from the stored 600, so a program that
        // saved option by option would change the file and fail the comparison.
        const CliResult result = Plan({QStringLiteral("set"), QStringLiteral("甲"), QStringLiteral("ScanInterval=5"),
                                       QString::fromUtf8(refused)});
        EXPECT_EQ(result.exitCode, 2) << refused << "\n" << result;
        EXPECT_EQ(ReadFile(PlanFile(QStringLiteral("甲"))), before) << refused;
    }
    // The value is fine here, so the code is the 7 of a missing plan and not the 2 of a refused
    // value.
    EXPECT_EQ(Plan({QStringLiteral("set"), QStringLiteral("没有"), QStringLiteral("ScanInterval=5")}).exitCode, 7);
}

}  // namespace
