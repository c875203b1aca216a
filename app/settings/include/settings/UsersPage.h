#pragma once
// The page "账号管理" of the settings window: the accounts of the data
// folder. Logging in goes through the service's own login page (CLoginDlg);
// switching is possible only while no forum is set in this run, and the
// account in use is never deleted.

#include <dialogkit/NormalDlg.h>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class CUsersPage : public CNormalDlg {
    Q_OBJECT

public:
    static const QString LABEL_PREFIX;  // "当前账号："

    explicit CUsersPage(QWidget* parent = nullptr);

    // The label and the account list; the switch is disabled once a forum is set.
    void ShowAccounts();

    void OnLogin();   // 1001
    void OnDelete();  // 1002
    void OnSwitch();  // 1003

    QLabel* m_currentUserStatic;  // 1017
    QListWidget* m_list;          // 1015
    QPushButton* m_loginButton;   // 1001 "登录账号"
    QPushButton* m_deleteButton;  // 1002 "删除账号"
    QPushButton* m_switchButton;  // 1003 "切换账号"

    // The settings window's: every page shows the plan of the account
    // switched to.
    std::function<void()> m_accountSwitched;
    // Runs the login window (CLoginDlg); true with the user name and the
    // cookie it obtained, false when cancelled.
    std::function<bool(QWidget* owner, QString& userName, QString& cookie)> m_runLogin;

private:
    QString SelectedName() const;
};
