// The registry the rule editor finds condition editors in.

#include "GuiTestSupport.h"

#include <rules/ConditionEditors.h>
#include <rules/ConditionGUIManager.h>

#include <core/Condition.h>
#include <core/KeywordCondition.h>

namespace {

class ConditionRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CConditionGUIManager::GetInstance().Clear();
        RegisterConditionEditors();
    }
    void TearDown() override { CConditionGUIManager::GetInstance().Clear(); }
};

TEST_F(ConditionRegistryTest, BuiltInEditorsComeInTheirOrder)
{
    const std::vector<QString> expected = {QStringLiteral("关键词条件"), QStringLiteral("等级条件"),
                                           QStringLiteral("时间条件"), QStringLiteral("图片条件"),
                                           QStringLiteral("楼层条件"), QStringLiteral("二维码条件")};
    EXPECT_EQ(CConditionGUIManager::GetInstance().Names(), expected);
    EXPECT_EQ(CConditionGUIManager::GetInstance().Find(QStringLiteral("图片条件")), 3);
    EXPECT_EQ(CConditionGUIManager::GetInstance().Find(QStringLiteral("未注册条件")), -1);
}

// A plug-in registering an editor under a name the core does not know, or
// under a taken one, is refused and the built-in editor stays in use.
TEST_F(ConditionRegistryTest, PluginRegistrationRefusedForUnknownOrTakenNames)
{
    int calls = 0;
    const CConditionGUIManager::Editor pluginEditor = [&calls](CConditionParam*) -> CConditionParam* {
        ++calls;
        return nullptr;
    };
    EXPECT_FALSE(AddConditionGUI(QStringLiteral("插件条件"), pluginEditor));
    EXPECT_FALSE(AddConditionGUI(CKeywordCondition::Name(), pluginEditor));
    EXPECT_EQ(CConditionGUIManager::GetInstance().Entries().size(), 6u);
    EXPECT_EQ(CConditionGUIManager::GetInstance().Find(QStringLiteral("插件条件")), -1);

    // The keyword editor is still the built-in one: it opens its window.
    const CConditionGUIManager::Editor& editor =
        CConditionGUIManager::GetInstance().Entries()[size_t(CConditionGUIManager::GetInstance().Find(CKeywordCondition::Name()))].editor;
    bool opened = false;
    gui_test::WhenModal([&opened](QWidget* modal) {
        opened = modal->windowTitle() == QStringLiteral("编辑关键词条件");
        modal->close();
    });
    EXPECT_EQ(editor(nullptr), nullptr);
    EXPECT_TRUE(opened);
    EXPECT_EQ(calls, 0);
}

// A plug-in that brings a condition type of its own registers its editor
// once; the rule editor then offers the type after the built-in ones.
TEST_F(ConditionRegistryTest, PluginTypeKnownToTheCoreGetsItsEditorOnce)
{
    static CCondition pluginType(QStringLiteral("插件的条件"));
    static const bool known = CCondition::AddCondition(pluginType);
    ASSERT_TRUE(known);
    const CConditionGUIManager::Editor editor = [](CConditionParam* param) { return param; };
    EXPECT_TRUE(AddConditionGUI(QStringLiteral("插件的条件"), editor));
    EXPECT_FALSE(AddConditionGUI(QStringLiteral("插件的条件"), editor));
    ASSERT_EQ(CConditionGUIManager::GetInstance().Names().size(), 7u);
    EXPECT_EQ(CConditionGUIManager::GetInstance().Names().back(), QStringLiteral("插件的条件"));
}

}  // namespace
