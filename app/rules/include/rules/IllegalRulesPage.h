#pragma once
// The illegal rules of a plan: name, "强制确认" and "触发次数" per row, and
// "试运行", which shows what the rules on the page would catch on the first
// page of the forum before they go live.

#include <rules/RulesPage.h>

class QPushButton;

class CIllegalRulesPage : public CRulesPage<CIllegalRule> {
    Q_OBJECT

public:
    explicit CIllegalRulesPage(QWidget* parent = nullptr);

    QPushButton* const m_dryRun;  // "试运行"

protected:
    void ShowRow(int row) override;

    // Opens the dry-run window over this page's working rules, on the
    // forum DryRunForum names, or one the user names when it names none.
    virtual void OnDryRun();
    // The forum set in the main window, else the account's.
    virtual QString DryRunForum() const;
};
