// The ban list file: post ids kept parallel to the names, the interval's range.

#include "QuorrinConfig.h"

#include "../../support/QtPrinters.h"
#include "../../support/ScopedWorkingFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(QuorrinConfigTest, PostIdsAreCutOrPaddedToTheNames)
{
    struct Case {
        const char* what;
        std::vector<QString> stored;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"fewer", {"11"}, {"11", "", ""}},
        {"none", {}, {"", "", ""}},
        {"as many", {"11", "22", "33"}, {"11", "22", "33"}},
        {"more", {"11", "22", "33", "44"}, {"11", "22", "33"}},
    };
    ScopedWorkingFolder folder;
    const QString path = folder.Path() + "/options2.xml";
    for (const Case& c : cases) {
        CQuorrinConfig written;
        written.m_name = std::vector<QString>{"甲", "乙", "丙"};
        written.m_pid = c.stored;
        written.m_banInterval = 2.5f;
        ASSERT_TRUE(written.Save(path)) << c.what;

        CQuorrinConfig config;
        ASSERT_TRUE(config.Load(path)) << c.what;
        EXPECT_EQ(*config.m_name, (std::vector<QString>{"甲", "乙", "丙"})) << c.what;
        EXPECT_EQ(*config.m_pid, c.expected) << c.what;
        EXPECT_FLOAT_EQ(*config.m_banInterval, 2.5f) << c.what;
    }
}

TEST(QuorrinConfigTest, AnIntervalOutOfRangeIsSavedAsTypedAndReadAsTheDefault)
{
    ScopedWorkingFolder folder;
    const QString path = folder.Path() + "/options2.xml";
    CQuorrinConfig typed;
    typed.m_banInterval = 100.0f;
    ASSERT_TRUE(typed.Save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<BanInterval>100.000000</BanInterval>"));

    CQuorrinConfig loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_FLOAT_EQ(*loaded.m_banInterval, 2.0f);
}

TEST(QuorrinConfigTest, ACopyIsIndependentAndSavesItsOwnValues)
{
    ScopedWorkingFolder folder;
    CQuorrinConfig original;
    original.m_name->push_back("甲");
    original.m_pid->push_back("7");
    original.m_log = 1;
    CQuorrinConfig copy(original);
    original.m_name->push_back("乙");
    ASSERT_TRUE(copy.Save(folder.Path() + "/copy.xml"));

    CQuorrinConfig loaded;
    ASSERT_TRUE(loaded.Load(folder.Path() + "/copy.xml"));
    EXPECT_EQ(*loaded.m_name, std::vector<QString>{"甲"});
    EXPECT_EQ(*loaded.m_pid, std::vector<QString>{"7"});
    EXPECT_EQ(*loaded.m_log, 1);
}

}  // namespace
