#pragma once
// Text, plain or a regular expression, in a chosen part of an item.

#include <core/Condition.h>

#include <forumlink/Singleton.h>
#include <helper/RegexText.h>

#include <QString>

class CKeywordParam : public CConditionParam {
public:
    // Which text is searched. Positions found are shifted so that they point
    // into the confirm dialog's text of the item: GetContent(), then
    // "\r\n\r\n作者：", then the author's display name.
    enum KeywordRange {
        TITLE = 0,         // threads: title
        PREVIEW = 1,       // threads: summary, after the title and CR LF
        POST_CONTENT = 2,  // posts: content
        LZL_CONTENT = 3,   // sub-posts: content
        AUTHOR = 4,        // every item: authorNameShow
        ALL_CONTENT = 5,   // every item: GetContent()
    };

    CKeywordParam();

    int m_range = ALL_CONTENT;
    // Used as bools: invert the result; search inside the text (else the
    // whole text must equal or match the keyword).
    int m_not = 0;
    int m_include = 1;
    RegexText m_keyword;
};

class CKeywordCondition : public CCondition, public Singleton<CKeywordCondition> {
    friend class Singleton<CKeywordCondition>;

public:
    static QString Name() { return QStringLiteral("关键词条件"); }
    // "主题标题" … "所有内容"; empty for a value out of range.
    static QString RangeName(int range);
    // The keyword as descriptions show it: "正则表达式" for a pattern, the
    // text in double quotes, then "，忽略大小写" when the case is ignored.
    static QString KeywordText(const RegexText& keyword);

    QString GetDescription(const CConditionParam& param) override;
    std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element) override;
    void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element) override;
    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param) override;
    bool MatchThread(const CConditionParam& param, const ThreadInfo& thread, int& pos, int& length) override;
    bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length) override;
    bool MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length) override;

private:
    CKeywordCondition() : CCondition(Name()) {}
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CKeywordCondition>;
