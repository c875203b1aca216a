#pragma once
// The plug-in window: the loaded plug-ins by name, the description of the
// selected one, and "设置", which opens its settings. It reads the records
// when it opens and does not follow later changes.

#include <dialogkit/ModelessDlg.h>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CPluginDlg : public CModelessDlg {
    Q_OBJECT

public:
    // ownerPointer is cleared when the window closes.
    explicit CPluginDlg(CPluginDlg** ownerPointer, QWidget* parent = nullptr);

    QListWidget* m_list;           // 1015
    QPushButton* m_configButton;   // 1001 "设置"
    QPlainTextEdit* m_description; // 1000, read-only

private:
    void OnSelectionChanged();
    void OnConfig();
};
