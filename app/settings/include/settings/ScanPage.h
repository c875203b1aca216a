#pragma once
// The page "扫描" of the settings window: how often and how deep the forum
// is scanned. Numbers out of range are corrected when their box loses the
// focus; what is typed without leaving the box is taken as it stands.

#include <dialogkit/NormalDlg.h>

#include <functional>

class QCheckBox;
class QLineEdit;
class CPlan;

class CScanPage : public CNormalDlg {
    Q_OBJECT

public:
    explicit CScanPage(QWidget* parent = nullptr);

    // The plan's options into the boxes.
    void ShowPlan(const CPlan& plan);
    // The boxes into the plan, inside its change hooks (the caller's).
    void ApplyPlan(CPlan& plan) const;

    QLineEdit* m_scanIntervalEdit;      // 1000 ScanInterval
    QCheckBox* m_onlyScanTitleCheck;    // 1016 OnlyScanTitle
    QLineEdit* m_scanPageCountEdit;     // 1003 ScanPageCount
    QCheckBox* m_briefLogCheck;         // 1018 BriefLog
    QLineEdit* m_threadCountEdit;       // 1004 ThreadCount
    QCheckBox* m_autoSaveLogCheck;      // 1019 AutoSaveLog
    QCheckBox* m_clawerInterfaceCheck;  // 1020 ClawerInterface

    // Any change of the page count's text: the scanned depth changes, so the
    // reply history no longer says which threads have new replies.
    std::function<void()> m_pageCountChanged;
};
