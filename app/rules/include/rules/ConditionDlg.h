#pragma once
// The base of the condition editors: a form of controls above "确定" and
// "取消". "确定" writes the controls into the parameter being edited and
// closes, unless TakeControls refuses them (it then has told the user why,
// and the editor stays open); "取消" closes without writing.

#include <dialogkit/NormalDlg.h>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QPushButton;
class QVBoxLayout;

class CConditionDlg : public CNormalDlg {
    Q_OBJECT

public:
    explicit CConditionDlg(const QString& caption, QWidget* parent = nullptr);

    QPushButton* const m_ok;      // 1 "确定"
    QPushButton* const m_cancel;  // 2 "取消"

protected:
    void OnOK() override;
    void OnCancel() override;
    // False keeps the editor open.
    virtual bool TakeControls() = 0;

    // A drop-down of texts, item index = value; -1 or a value out of range
    // selects the first.
    QComboBox* AddCombo(const QString& name, const QStringList& items, int value);
    // A button beside the form that never takes the default from "确定".
    QPushButton* AddButton(const QString& text, const char* name);
    QCheckBox* AddCheck(const QString& text, const char* name, bool checked);

    // Label and control rows, then whatever a derived editor puts below them.
    QFormLayout* const m_form;
    QVBoxLayout* const m_below;
};
