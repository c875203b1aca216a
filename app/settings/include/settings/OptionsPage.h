#pragma once
// The page "方案" of the settings window: the plan files. New, delete,
// rename, load (the plan into the pages) and write (the pages into the
// selected plan). Only the label says which plan the pages show: "确定"
// makes that the account's plan. The live plan changes only when the last
// plan file goes, to the defaults.

#include <dialogkit/NormalDlg.h>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class CPlan;

class COptionsPage : public CNormalDlg {
    Q_OBJECT

public:
    static const QString LABEL_PREFIX;  // "当前方案："

    explicit COptionsPage(QWidget* parent = nullptr);

    // The label with planName and the list of plan files.
    void ShowPlans(const QString& planName);
    // The plan the label names.
    QString PlanName() const;

    void OnNew();          // 1001
    void OnDelete();       // 1002
    void OnRename();       // 1003
    void OnLoad();         // 1004
    void OnWriteSelected();// 1005

    QLabel* m_currentOptionStatic;  // 1017
    QListWidget* m_list;            // 1015 plan names
    QLineEdit* m_edit;              // 1000 name box
    QPushButton* m_newButton;       // 1001 "新建方案"
    QPushButton* m_deleteButton;    // 1002 "删除方案"
    QPushButton* m_renameButton;    // 1003 "重命名方案"
    QPushButton* m_loadButton;      // 1004 "加载方案"
    QPushButton* m_saveButton;      // 1005 "写入选中方案"

    // The settings window's: shows a plan in every page, applies the pages
    // to a plan.
    std::function<void(CPlan&)> m_showPlan;
    std::function<void(CPlan&)> m_applyPlan;

private:
    // The name box, or nothing after saying what is wrong with it.
    bool TakeName(QString& name);
    QString SelectedName() const;
    void SetLabel(const QString& planName);
};
