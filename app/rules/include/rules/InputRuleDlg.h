#pragma once
// The rule editor: the rule's name and one row per condition, each row
// showing the condition's description and opened in the editor registered
// for its type. It works on a copy of the caller's rule and writes it back
// only on "确定"; a condition edited inside a cancelled rule editor never
// reaches the rule.
//
// Export and import take a rule file, and only for paths ending in ".xml".

#include <core/Rule.h>

#include <dialogkit/NormalListPage.h>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

template <class TRule>
class CInputRuleDlg : public CNormalListPage {
public:
    explicit CInputRuleDlg(TRule& rule, QWidget* parent = nullptr);

    bool SetItem(int index) override;
    void OnAdd(int index) override;
    void OnDelete(int index) override;
    bool Export(const QString& path) override;
    bool Import(const QString& path) override;

    // Copies rule into the working copy and shows it.
    virtual void ShowRule(const TRule& rule);

    // The working copy, as the rows show it.
    const TRule& WorkingRule() const { return m_rule; }

    QLineEdit* const m_name;      // 1000
    QPushButton* const m_ok;      // 1 "确定"
    QPushButton* const m_cancel;  // 2 "取消"

protected:
    void OnOK() override;
    void OnCancel() override;

    // Reads the controls that are not rows into the working copy.
    virtual void TakeControls();
    // A condition was added or changed through its editor.
    virtual void ConditionEdited() {}

    TRule m_rule;
    TRule& m_target;
    // Left of "确定" and "取消": controls of a derived editor.
    QHBoxLayout* const m_buttonRow;
};

extern template class CInputRuleDlg<CRule>;
extern template class CInputRuleDlg<CIllegalRule>;
