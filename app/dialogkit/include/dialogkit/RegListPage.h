#pragma once
// A list page of keywords: the text, "正则" and "忽略大小写", a flag column
// holding "√" when set. Editing changes the text and the regular-expression
// flag; the ignore-case flag comes only from the list shown. A derived page
// supplies Match, and may refuse keywords that match too much.

#include <dialogkit/ListTestPage.h>

#include <helper/RegexText.h>

#include <vector>

class CRegListPage : public CListTestPage {
    Q_OBJECT

public:
    explicit CRegListPage(const QString& inputTitle, QWidget* parent = nullptr);

    bool SetItem(int index) override;
    bool TestMatch(int index) override;

    virtual void ShowList(const std::vector<RegexText>& list);
    // Compiles every entry (RegexText::Set reports an invalid pattern).
    virtual void ApplyList(std::vector<RegexText>& list);
    // True refuses the keyword with "匹配太多了！"; nothing is refused here.
    virtual bool CheckMatchTooMuch(const QString& text, bool isRegex);
    virtual bool Match(const QString& text, const QString& keyword, bool isRegex, bool ignoreCase) = 0;

    // The XML form for a path ending in ".xml" (any case), else the text
    // form, which keeps the texts only: imported rows are plain,
    // case-sensitive keywords.
    bool Export(const QString& path) override;
    bool Import(const QString& path) override;

    QString m_inputTitle;

    static const QString FLAG_SET;   // "√"
    enum Column { TEXT_COLUMN = 0, REGEX_COLUMN = 1, IGNORE_CASE_COLUMN = 2 };

private:
    bool Flag(int row, Column column) const;
};
