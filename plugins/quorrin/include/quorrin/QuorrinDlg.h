#pragma once
// "循环封": the ban list with its options. The window keeps post ids parallel
// to the rows it shows: a row added or edited names a user whose post is not
// known yet.

#include <dialogkit/NormalListPage.h>

#include <QString>

#include <vector>

class CQuorrin;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CQuorrinDlg : public CNormalListPage {
    Q_OBJECT

public:
    // Shown beside the other windows; deletes itself once closed.
    explicit CQuorrinDlg(CQuorrin& quorrin, QWidget* parent = nullptr);

    void OnAdd(int index) override;
    void OnDelete(int index) override;

    QCheckBox* const m_enable;       // 1020 "开启"
    QCheckBox* const m_log;          // 1019 "输出日志"
    QLineEdit* const m_interval;     // 1007
    QCheckBox* const m_autoQuorrin;  // 1022 "封禁时自动加入循环封"
    QPushButton* const m_ok;
    QPushButton* const m_cancel;

protected:
    void OnOK() override;
    void OnCancel() override;
    // Asks "保存设置？" first.
    void OnClose() override;

private:
    CQuorrin& m_quorrin;
    // The list as the window opened with it.
    std::vector<QString> m_shown;
    std::vector<QString> m_pids;
    bool m_changed = false;
};
