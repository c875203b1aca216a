#pragma once
// The thread lock's window, "锁帖": the thread id, the page to watch and the
// floor after which posts are deleted (digits only), "开始" and "停止".

#include <dialogkit/ModelessDlg.h>

class CThornel;
class QLineEdit;
class QPushButton;

class CThornelDlg : public CModelessDlg {
    Q_OBJECT

public:
    // Shows the running state when thornel's worker runs.
    CThornelDlg(CThornel& thornel, QWidget* parent = nullptr);

    // The controls of a stopped lock: edits and "开始" enabled, "停止" not.
    void ShowStopped();

    QLineEdit* m_tidEdit;         // 1000
    QLineEdit* m_pageEdit;        // 1004
    QLineEdit* m_floorEdit;       // 1005
    QPushButton* m_startButton;   // 1001 "开始"
    QPushButton* m_stopButton;    // 1002 "停止"

private:
    void OnStart();
    void OnStop();
    void ShowRunning();

    CThornel& m_thornel;
};
