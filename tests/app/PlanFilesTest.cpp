// Plans: the program's own option on top of the core's, and the plan files.

#include "BaseTestSupport.h"

#include <base/Plan.h>
#include <base/PlanFiles.h>

#include <QFileInfo>

using namespace base_test;

namespace {

using PlanFilesTest = DataFolderTest;

// Checks plans at two levels: the options of a CPlan saved and loaded again, and the plan folder
// as a set of files that can be listed, renamed and deleted by name. Names are passed without the
// .xml suffix, and PlanPath turns them into file paths.
TEST_F(PlanFilesTest, AutoSaveLogFollowsTheCoreOptionsAndSurvivesASave)
{
    CPlan plan;
    EXPECT_EQ(*plan.m_autoSaveLog, 0);
    *plan.m_autoSaveLog = 1;
    *plan.m_scanInterval = 9;
    ASSERT_TRUE(QDir(Data()).mkdir(QStringLiteral("Option")));
    ASSERT_TRUE(plan.Save(PlanPath(QStringLiteral("夜间"))));

    const QByteArray file = ReadFile(Data() + QStringLiteral("/Option/夜间.xml"));
    EXPECT_TRUE(file.contains("<Plan>"));
    // Compares byte positions to check the order of elements. A missing AutoSaveLog would give -1
    // and fail.
    EXPECT_GT(file.indexOf("<AutoSaveLog>1</AutoSaveLog>"), file.indexOf("<TrustedThreads"));

    CPlan loaded;
    ASSERT_TRUE(loaded.Load(PlanPath(QStringLiteral("夜间"))));
    // A fresh CPlan starts with 0 here, so the 1 can only come from the file.
    EXPECT_EQ(*loaded.m_autoSaveLog, 1);
    EXPECT_EQ(*loaded.m_scanInterval, 9);
}

TEST_F(PlanFilesTest, PlansAreTheXmlFilesOfThePlanFolder)
{
    for (const char* file : {"默认.xml", "b.xml", "a.b.xml", "notes.txt", "UPPER.XML"})
        ASSERT_TRUE(WriteFile(Data() + QStringLiteral("/Option/") + QString::fromUtf8(file), "<Plan/>"));
    // Only the last suffix is dropped, so a.b.xml is plan a.b. UPPER.XML is left out because the
    // suffix match is case-sensitive.
    EXPECT_EQ(ListPlans(), (QStringList{QStringLiteral("a.b"), QStringLiteral("b"), QStringLiteral("默认")}));
    EXPECT_TRUE(PlanExists(QStringLiteral("b")));
    EXPECT_FALSE(PlanExists(QStringLiteral("notes")));
    // The path would lead to the existing b.xml, but a name that contains a path is refused.
    EXPECT_FALSE(PlanExists(QStringLiteral("../Option/b")));
}

TEST_F(PlanFilesTest, RenamingNeverReplacesAnotherPlan)
{
    ASSERT_TRUE(WriteFile(PlanPath(QStringLiteral("a")), "<Plan><ScanInterval>1</ScanInterval></Plan>"));
    ASSERT_TRUE(WriteFile(PlanPath(QStringLiteral("b")), "<Plan><ScanInterval>2</ScanInterval></Plan>"));

    EXPECT_FALSE(RenamePlanFile(QStringLiteral("a"), QStringLiteral("b")));
    // Plan b must still hold its own interval 2, and not the 1 from plan a.
    EXPECT_TRUE(ReadFile(PlanPath(QStringLiteral("b"))).contains("2"));
    EXPECT_FALSE(RenamePlanFile(QStringLiteral("a"), QStringLiteral("../a")));

    EXPECT_TRUE(RenamePlanFile(QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_EQ(ListPlans(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(DeletePlanFile(QStringLiteral("c")));
    // The first call already deleted the file, so a repeat reports false.
    EXPECT_FALSE(DeletePlanFile(QStringLiteral("c")));
}

}  // namespace
