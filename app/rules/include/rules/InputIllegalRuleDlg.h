#pragma once
// The rule editor of an illegal rule: "操作前确认" besides, and an edited
// condition starts the rule's count of catches again, since what it
// counted is no longer what the rule catches.

#include <rules/InputRuleDlg.h>

class QCheckBox;

class CInputIllegalRuleDlg : public CInputRuleDlg<CIllegalRule> {
    Q_OBJECT

public:
    explicit CInputIllegalRuleDlg(CIllegalRule& rule, QWidget* parent = nullptr);

    void ShowRule(const CIllegalRule& rule) override;

    QCheckBox* const m_forceToConfirm;  // 1013 "操作前确认"

protected:
    void TakeControls() override;
    void ConditionEdited() override;
};
