#include <core/KeywordCondition.h>

#include "ParamCast.h"

#include <core/ConditionFields.h>

#include <helper/StringHelper.h>

#include <array>
#include <optional>

namespace {

// What the confirm dialog shows after an item's GetContent() and before the
// author's display name: "\r\n\r\n作者：".
constexpr int AUTHOR_SEPARATOR_LENGTH = 7;

struct SearchedText {
    QString text;
    // Where text starts in the confirm dialog's text of the item.
    int offset = 0;
};

// The author's name follows the content and the separator: with 10 characters of content it starts
// at 10 + 7 = 17.
std::optional<SearchedText> AuthorText(const TBObject& item)
{
    return SearchedText{item.authorNameShow, int(item.GetContent().size()) + AUTHOR_SEPARATOR_LENGTH};
}

// Ranges meant for posts or sub-posts yield nullopt here, which is different from an empty text:
// an empty text is still searched.
std::optional<SearchedText> SelectText(int range, const ThreadInfo& thread)
{
    switch (range) {
    case CKeywordParam::TITLE:
        return SearchedText{thread.title, 0};
    // With a 5-character title the summary starts at 7.
    case CKeywordParam::PREVIEW:
        // GetContent() puts the title and CR LF before the summary.
        return SearchedText{thread.summary, int(thread.title.size()) + 2};
    case CKeywordParam::AUTHOR:
        return AuthorText(thread);
    case CKeywordParam::ALL_CONTENT:
        return SearchedText{thread.GetContent(), 0};
    default:
        return std::nullopt;
    }
}

// A post's content has no title in front, so both content ranges read the same text from offset 0.
std::optional<SearchedText> SelectText(int range, const PostInfo& post)
{
    switch (range) {
    case CKeywordParam::POST_CONTENT:
    case CKeywordParam::ALL_CONTENT:
        return SearchedText{post.content, 0};
    case CKeywordParam::AUTHOR:
        return AuthorText(post);
    default:
        return std::nullopt;
    }
}

std::optional<SearchedText> SelectText(int range, const LzlInfo& lzl)
{
    switch (range) {
    case CKeywordParam::LZL_CONTENT:
    case CKeywordParam::ALL_CONTENT:
        return SearchedText{lzl.content, 0};
    case CKeywordParam::AUTHOR:
        return AuthorText(lzl);
    default:
        return std::nullopt;
    }
}

template <class Item>
bool Match(const CConditionParam& param, const Item& item, int& pos, int& length)
{
    const auto* keyword = ParamAs<CKeywordParam>(param);
    // A pattern that did not compile switches its rule off, negated or not:
    // "不" over a keyword that finds nothing would flag every item.
    if (keyword == nullptr || !keyword->m_keyword.IsValid())
        return false;
    const std::optional<SearchedText> searched = SelectText(keyword->m_range, item);
    if (!searched)
        return false;

    bool found;
    bool keepCandidate;
    int candidatePos = searched->offset;
    int candidateLength = int(searched->text.size());
    if (keyword->m_include) {
        int foundPos = 0;
        int foundLength = 0;
        found = StringIncludes(searched->text, keyword->m_keyword, &foundPos, &foundLength);
        candidatePos += foundPos;
        candidateLength = foundLength;
        keepCandidate = found;
    } else {
        found = StringMatchs(searched->text, keyword->m_keyword);
        // The whole text is the candidate whether it matched or not.
        keepCandidate = true;
    }

    if (keyword->m_not)
        return !found;
    if (keepCandidate) {
        pos = candidatePos;
        length = candidateLength;
    }
    return found;
}

bool ValidRange(const int& range)
{
    return range >= CKeywordParam::TITLE && range <= CKeywordParam::ALL_CONTENT;
}

}  // namespace

CKeywordParam::CKeywordParam() : CConditionParam(CKeywordCondition::Name()) {}

// The names are indexed by the range value, so their order must follow the enumerators; an
// out-of-range value gives an empty string.
QString CKeywordCondition::RangeName(int range)
{
    static const std::array<QString, 6> names = {
        QStringLiteral("主题标题"), QStringLiteral("主题预览"), QStringLiteral("帖子内容"),
        QStringLiteral("楼中楼内容"), QStringLiteral("作者名"), QStringLiteral("所有内容"),
    };
    return ValidRange(range) ? names[size_t(range)] : QString();
}

QString CKeywordCondition::GetDescription(const CConditionParam& param)
{
    const auto* keyword = ParamAs<CKeywordParam>(param);
    if (keyword == nullptr)
        return CCondition::GetDescription(param);
    QString description = RangeName(keyword->m_range);
    if (keyword->m_not)
        description += QStringLiteral("不");
    description += keyword->m_include ? QStringLiteral("含有") : QStringLiteral("匹配");
    return description + KeywordText(keyword->m_keyword);
}

QString CKeywordCondition::KeywordText(const RegexText& keyword)
{
    QString text = keyword.isRegex ? QStringLiteral("正则表达式\"") : QStringLiteral("\"");
    text += keyword.text + QStringLiteral("\"");
    if (keyword.ignoreCase)
        text += QStringLiteral("，忽略大小写");
    return text;
}

// Without an element the result is a default-constructed parameter, not null.
std::unique_ptr<CConditionParam> CKeywordCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    auto keyword = std::make_unique<CKeywordParam>();
    if (element == nullptr)
        return keyword;
    keyword->m_range = ReadField<int>(*element, "Range", CKeywordParam::ALL_CONTENT, ValidRange);
    keyword->m_not = ReadField<int>(*element, "Not", 0);
    keyword->m_include = ReadField<int>(*element, "Include", 1);
    keyword->m_keyword = ReadField<RegexText>(*element, "Keyword", RegexText());
    return keyword;
}

// Uses the same four child names as ReadParam; renaming one on a single side would make saved
// rules load with defaults.
void CKeywordCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    const auto* keyword = ParamAs<CKeywordParam>(param);
    if (keyword == nullptr || element == nullptr)
        return;
    WriteChildOption<int>(*element, "Range", keyword->m_range);
    WriteChildOption<int>(*element, "Not", keyword->m_not);
    WriteChildOption<int>(*element, "Include", keyword->m_include);
    WriteChildOption<RegexText>(*element, "Keyword", keyword->m_keyword);
}

std::unique_ptr<CConditionParam> CKeywordCondition::CloneParam(const CConditionParam& param)
{
    const auto* keyword = ParamAs<CKeywordParam>(param);
    return keyword != nullptr ? std::make_unique<CKeywordParam>(*keyword) : CCondition::CloneParam(param);
}

bool CKeywordCondition::MatchThread(const CConditionParam& param, const ThreadInfo& thread, int& pos, int& length)
{
    return Match(param, thread, pos, length);
}

bool CKeywordCondition::MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length)
{
    return Match(param, post, pos, length);
}

bool CKeywordCondition::MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length)
{
    return Match(param, lzl, pos, length);
}

template class Singleton<CKeywordCondition>;
