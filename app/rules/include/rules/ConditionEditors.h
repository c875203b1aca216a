#pragma once
// The editors of the core's six condition types, and their registration.

#include <rules/ConditionGUIManager.h>

#include <memory>

class QWidget;

// Registers the six built-in editors in the order the rule editor offers
// them: "关键词条件", "等级条件", "时间条件", "图片条件", "楼层条件", "二维码条件".
void RegisterConditionEditors();

// The window an editor opens over: the active one, if any.
QWidget* ConditionEditorParent();

// The editor of a parameter class: Dialog(Param&, parent) writes the
// controls into the parameter on "确定". A parameter of another class under
// the same type name (a plug-in's) is not edited.
template <class Dialog, class Param>
CConditionGUIManager::Editor MakeConditionEditor()
{
    return [](CConditionParam* param) -> CConditionParam* {
        std::unique_ptr<Param> created;
        Param* edited = param != nullptr ? dynamic_cast<Param*>(param) : (created = std::make_unique<Param>()).get();
        if (edited == nullptr)
            return nullptr;
        Dialog dialog(*edited, ConditionEditorParent());
        if (dialog.exec() != Dialog::Accepted)
            return nullptr;
        created.release();
        return edited;
    };
}
