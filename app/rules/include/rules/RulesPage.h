#pragma once
// A page of the settings window that edits a rule list: one row per rule,
// each opened in the rule editor. The page works on its own copy of the
// rules; its owner fills it with ShowRules and takes the copy back with
// ApplyRules when the user confirms.
//
// Export and import read and write a rule-list file for a path ending in
// ".xml" (any case); any other path takes the list page's text form, which
// keeps only the names: imported that way, every rule is a new one without
// conditions.

#include <core/Rule.h>

#include <dialogkit/NormalListPage.h>

#include <functional>
#include <vector>

template <class TRule>
class CRulesPage : public CNormalListPage {
public:
    explicit CRulesPage(QWidget* parent = nullptr);

    bool SetItem(int index) override;
    void OnAdd(int index) override;
    void OnDelete(int index) override;
    bool Export(const QString& path) override;
    bool Import(const QString& path) override;

    // Copies rules in and rebuilds the rows.
    virtual void ShowRules(const std::vector<TRule>& rules);
    // Copies the working rules out.
    virtual void ApplyRules(std::vector<TRule>& rules) const;

    const std::vector<TRule>& Rules() const { return m_rules; }

    // An edit or import changed what the rules match (the window sets its
    // clear-reply-history flag). Called only by pages that say so.
    std::function<void()> m_rulesChanged;
    // The trusted rules the window is editing, for the dry run.
    std::function<std::vector<CRule>()> m_trustedRulesSource;

protected:
    // Fills the row's columns from its rule.
    virtual void ShowRow(int row);
    // Opens the rule editor on rule; true on "确定".
    virtual bool EditRule(TRule& rule);
    void RulesChanged() const;

    std::vector<TRule> m_rules;
    // Whether edits and imports are reported through m_rulesChanged.
    bool m_reportsChanges = false;
};

extern template class CRulesPage<CRule>;
extern template class CRulesPage<CIllegalRule>;
