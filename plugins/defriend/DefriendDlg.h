#pragma once
// "批量拉黑": the pages of the back office's member list to blacklist, Start
// and Stop, and the worker's progress.

#include <dialogkit/ModelessDlg.h>

class CDefriendWorker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDefriendDlg : public CModelessDlg {
    Q_OBJECT

public:
    // Shown beside the other windows; deletes itself once closed.
    explicit CDefriendDlg(CDefriendWorker& worker, QWidget* parent = nullptr);

    // From the worker, on the window thread.
    void ShowStatus(const QString& text);
    // The controls of a run (true) or of no run.
    void ShowRunning(bool running);

    QLineEdit* const m_startPage;   // 1000
    QLineEdit* const m_endPage;     // 1004
    QCheckBox* const m_untilNoNew;  // 1013 "拉黑直到没有新关注的"
    QPushButton* const m_start;     // 1001 "开始"
    QPushButton* const m_stop;      // 1002 "停止"
    QLabel* const m_status;         // 1018

protected:
    void OnCancel() override;

private:
    void OnStart();

    CDefriendWorker& m_worker;
};
