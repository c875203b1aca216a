#pragma once
// The illegal rules of a plan: name, "强制确认" and "触发次数" per row,
// "试运行", which shows what the rules on the page would catch on the first
// page of the forum before they go live, and "试运行历史", which shows what
// they would have done differently to the items of the forum's history.

#include <rules/RulesPage.h>

#include <QString>

#include <functional>
#include <set>
#include <vector>

class QPushButton;

class CIllegalRulesPage : public CRulesPage<CIllegalRule> {
    Q_OBJECT

public:
    explicit CIllegalRulesPage(QWidget* parent = nullptr);

    QPushButton* const m_dryRun;         // "试运行"
    QPushButton* const m_historyReplay;  // "试运行历史"

    // The trusted threads the window is editing, for the replay.
    std::function<std::set<QString>()> m_trustedThreadsSource;

protected:
    void ShowRow(int row) override;

    // Opens the dry-run window over this page's working rules, on the
    // forum DryRunForum names, or one the user names when it names none.
    virtual void OnDryRun();
    // Opens the replay window over this page's working rules and the
    // history of the account and the forum DryRunForum names.
    virtual void OnHistoryReplay();
    // The file of that history.
    virtual QString HistoryPath() const;
    // The forum set in the main window, else the account's.
    virtual QString DryRunForum() const;
    // The trusted rules to judge with first: those the settings window is
    // editing, else the live plan's.
    std::vector<CRule> TrustedRules() const;
    std::set<QString> TrustedThreads() const;
};
