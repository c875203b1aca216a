#pragma once
// The editor of a keyword: "编辑关键词条件". "测试匹配" tries the keyword as
// typed on the test text and marks there what it matched: the range the
// judge would report, which is what the confirm dialog selects.

#include <rules/ConditionDlg.h>

class CKeywordParam;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CKeywordConditionDlg : public CConditionDlg {
    Q_OBJECT

public:
    explicit CKeywordConditionDlg(CKeywordParam& param, QWidget* parent = nullptr);

    // The test of the keyword as the controls show it; true on a match,
    // with the matched range (position and length in the test text).
    bool TestMatch(int* pos = nullptr, int* length = nullptr) const;

    QComboBox* const m_range;        // 1014
    QCheckBox* const m_not;          // 1013 "不"
    QComboBox* const m_include;      // 1015 "含有" / "匹配"
    QCheckBox* const m_isRegex;      // 1016 "正则表达式"
    QCheckBox* const m_ignoreCase;   // 1017 "忽略大小写"
    QLineEdit* const m_keyword;      // 1000
    QPlainTextEdit* const m_test;    // 1001
    QPushButton* const m_testMatch;  // 1012 "测试匹配"
    QLabel* const m_testResult;      // where the last test matched

protected:
    bool TakeControls() override;
    virtual void OnTestMatch();

private:
    CKeywordParam& m_param;
};
