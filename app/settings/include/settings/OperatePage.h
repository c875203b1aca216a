#pragma once
// The page "操作" of the settings window: what is done to an illegal item
// and its author. The ban's duration, reason and trigger count are
// editable only while banning is on, the blacklist's trigger count only
// while blacklisting is.

#include <dialogkit/NormalDlg.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
class CPlan;

class COperatePage : public CNormalDlg {
    Q_OBJECT

public:
    explicit COperatePage(QWidget* parent = nullptr);

    void ShowPlan(const CPlan& plan);
    // Inside the plan's change hooks (the caller's).
    void ApplyPlan(CPlan& plan) const;

    QCheckBox* m_deleteCheck;              // 1015 Delete
    QCheckBox* m_banCheck;                 // 1013 BanID
    QCheckBox* m_defriendCheck;            // 1016 Defriend
    QLineEdit* m_deleteIntervalEdit;       // 1002 DeleteInterval
    QComboBox* m_banDurationCombo;         // 1014 BanDuration: "1", "3", "10"
    QLineEdit* m_banReasonEdit;            // 1005 BanReason
    QLineEdit* m_banTrigCountEdit;         // 1001 BanTrigCount
    QLineEdit* m_defriendTrigCountEdit;    // 1004 DefriendTrigCount
    QCheckBox* m_confirmCheck;             // 1017 Confirm
    QCheckBox* m_clientBanInterfaceCheck;  // 1018 ClientBanInterface
    QCheckBox* m_retryRefusedCheck;        // RetryRefusedOperations

private:
    // The enabled state of the ban and blacklist controls from their check boxes.
    void UpdateEnabled();
};
