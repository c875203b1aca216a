#pragma once
// The editor of a QR-code condition: "编辑二维码条件". The keyword, plain or
// a regular expression, is looked for in the decoded texts; empty, any code
// matches. "测试匹配" reads the codes of a test picture and says what they
// hold, so the moderator sees where a code leads before the rule goes live.

#include <rules/ConditionDlg.h>

class CQRCodeParam;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CQRCodeConditionDlg : public CConditionDlg {
    Q_OBJECT

public:
    explicit CQRCodeConditionDlg(CQRCodeParam& param, QWidget* parent = nullptr);

    QLineEdit* const m_keyword;
    QCheckBox* const m_isRegex;     // "正则表达式"
    QCheckBox* const m_ignoreCase;  // "忽略大小写"
    QLineEdit* const m_testImage;
    QPushButton* const m_browseTest;  // "浏览"
    QPushButton* const m_testMatch;   // "测试匹配"
    QLabel* const m_explanation;

protected:
    bool TakeControls() override;
    virtual void OnTestMatch();
    // The chosen picture file; empty when cancelled.
    virtual QString AskPicture();

private:
    CQRCodeParam& m_param;
};
