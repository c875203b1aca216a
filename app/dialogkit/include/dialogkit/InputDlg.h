#pragma once
// The small modal prompt for one line of text, with an optional
// "正则表达式" check box. Run it with exec(); the caller's text (and flag)
// change only when it ends with "确定".

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

class CInputDlg : public QDialog {
    Q_OBJECT

public:
    // isRegex may be null; showCheck shows the check box.
    CInputDlg(const QString& title, QString& text, bool* isRegex = nullptr, bool showCheck = false,
              QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* m_edit;        // 1000
    QCheckBox* m_regexCheck;  // 1013 "正则表达式"

private:
    QString& m_text;
    bool* const m_isRegex;
};
