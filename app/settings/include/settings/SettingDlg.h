#pragma once
// "设置": the live plan's options and rules, the plan files, the accounts
// and the about page, one page per tree item. The pages work on what they
// were shown: nothing reaches the live plan until "确定", which makes the
// plan the plans page names the account's, saves the pages into its file
// and applies them to the running engine at once, under the plan's lock.
//
// Modeless and owned by the main window, which keeps a pointer to it while
// it is open.

#include <settings/RulePages.h>

#include <dialogkit/ModelessDlg.h>

#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CAboutPage;
class CNormalListPage;
class COperatePage;
class COptionsPage;
class CPlan;
class CScanPage;
class CUsersPage;

class CSettingDlg : public CModelessDlg {
    Q_OBJECT

public:
    // The pages, in their order in m_pages.
    enum Page {
        SCAN_PAGE,
        OPERATE_PAGE,
        ILLEGAL_RULES_PAGE,
        TRUSTED_RULES_PAGE,
        TRUSTED_THREADS_PAGE,
        OPTIONS_PAGE,
        USERS_PAGE,
        ABOUT_PAGE,
        PAGE_COUNT,
    };

    // Filled from the live plan, the plan files, the accounts and the global
    // settings; the first page shown.
    CSettingDlg(CSettingDlg** ownerPointer, QWidget* parent);

    void ShowPage(Page page);
    // The page shown.
    Page CurrentPage() const;

    // Every option into its page.
    void ShowPlan(CPlan& plan);
    // Every page into plan, inside its change hooks; for the live plan also
    // the forgetting of the reply history when the page count changed.
    void ApplyPlan(CPlan& plan);

    // The page count's text changed since the pages were filled.
    bool m_clearScanCache = false;

    QTreeWidget* m_tree;          // 1024
    QPushButton* m_okButton;      // 1 "确定"
    QPushButton* m_cancelButton;  // 2 "取消"

    CScanPage* m_scanPage;
    COperatePage* m_operatePage;
    IllegalRulesPage* m_illegalRulesPage;
    TrustedRulesPage* m_trustedRulesPage;
    CNormalListPage* m_trustedThreadsPage;
    COptionsPage* m_optionsPage;
    CUsersPage* m_usersPage;
    CAboutPage* m_aboutPage;
    // In Page order; the tree items carry their index.
    std::vector<QWidget*> m_pages;

    void DestroyWindow() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    // The title bar's close: "保存设置？" Yes saves, No discards, Cancel stays.
    void OnClose() override;

private:
    void CreatePages();
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, Page page);
    void OnTreeSelection();
};
