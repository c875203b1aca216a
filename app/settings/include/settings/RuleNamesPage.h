#pragma once
// A rule list shown by name: rules are kept as they came and can be removed,
// not edited (that takes the rule editor). Same interface as the rule
// editor's pages, so the settings window treats both alike.

#include <dialogkit/NormalListPage.h>

#include <core/Rule.h>

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <vector>

template <class TRule>
class CRuleNamesPage : public CNormalListPage {
public:
    explicit CRuleNamesPage(QWidget* parent = nullptr) : CNormalListPage(QString(), parent)
    {
        for (QPushButton* button : {m_add, m_modify, m_export, m_import})
            button->setEnabled(false);
        m_note->clear();
    }

    virtual void ShowRules(const std::vector<TRule>& rules)
    {
        m_rules = rules;
        DeleteAllRows();
        for (const TRule& rule : m_rules)
            SetItemText(InsertRow(RowCount()), 0, rule.m_name);
    }
    virtual void ApplyRules(std::vector<TRule>& rules) const { rules = m_rules; }

    bool SetItem(int) override { return false; }
    void OnDelete(int index) override
    {
        if (index < 0)
            m_rules.clear();
        else if (size_t(index) < m_rules.size())
            m_rules.erase(m_rules.begin() + index);
        if (m_rulesChanged)
            m_rulesChanged();
    }

    std::function<void()> m_rulesChanged;
    std::function<std::vector<CRule>()> m_trustedRulesSource;

private:
    std::vector<TRule> m_rules;
};
