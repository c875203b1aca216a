#pragma once
// A list page with a multi-line test text and "测试匹配": the note tells
// whether the selected row matches the text.

#include <dialogkit/ListPage.h>

class QPlainTextEdit;

class CListTestPage : public CListPage {
    Q_OBJECT

public:
    explicit CListTestPage(QWidget* parent = nullptr);

    // "测试匹配": for the selected row, the note turns green with "匹配成功！"
    // or red with "匹配失败，请检查匹配文本！".
    virtual void OnClickedTestButton();
    virtual bool TestMatch(int index) = 0;

    QPlainTextEdit* const m_testEdit;   // 1000, starts with "欲测试文本"
    QPushButton* const m_testButton;    // 1012 "测试匹配"
};
