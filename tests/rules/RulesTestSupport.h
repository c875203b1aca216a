#pragma once
// What the rule tests share: rules as a moderator writes them, and the
// windows of the editors answered as he answers them.

#include "GuiTestSupport.h"

#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/Rule.h>

#include <QPushButton>

#include <memory>

namespace rules_test {

inline std::shared_ptr<CConditionParam> Keyword(const QString& text, bool isRegex = false, int range = CKeywordParam::ALL_CONTENT)
{
    auto param = std::make_shared<CKeywordParam>();
    param->m_range = range;
    param->m_keyword.Set(text, isRegex, false);
    return param;
}

inline std::shared_ptr<CConditionParam> Level(int op, int level)
{
    auto param = std::make_shared<CLevelParam>();
    param->m_operator = op;
    param->m_level = level;
    return param;
}

inline CIllegalRule IllegalRule(const QString& name, std::vector<std::shared_ptr<CConditionParam>> conditions,
                                int forceToConfirm = 0, int trigCount = 0)
{
    CIllegalRule rule;
    rule.m_name = name;
    rule.m_conditions = std::move(conditions);
    rule.m_forceToConfirm = forceToConfirm;
    rule.m_trigCount = trigCount;
    return rule;
}

// The next modal window, of class Window, handed to act.
template <class Window>
void WhenWindow(std::function<void(Window*)> act)
{
    gui_test::WhenModal([act = std::move(act)](QWidget* modal) {
        auto* window = dynamic_cast<Window*>(modal);
        if (window == nullptr) {
            ADD_FAILURE() << "unexpected window " << modal->metaObject()->className() << " "
                          << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        act(window);
    });
}

inline void Click(QPushButton* button)
{
    button->click();
}

}  // namespace rules_test
