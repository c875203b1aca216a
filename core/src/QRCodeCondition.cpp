/*
 * Decides whether a thread, post or sub-post has a picture with a QR code in it, optionally one
 * whose text matches a keyword. The three typed entry points check the parameter's class and pass
 * on to Match, which collects the item's image addresses, asks the image cache for the codes of
 * each and leaves the verdict on their texts to MatchCodes. The remaining methods describe, read,
 * write and copy the parameter.
 */
#include <core/QRCodeCondition.h>

#include "ParamCast.h"

#include <core/ConditionFields.h>
#include <core/ImageCache.h>
#include <core/KeywordCondition.h>

#include <helper/StringHelper.h>

CQRCodeParam::CQRCodeParam() : CConditionParam(CQRCodeCondition::Name()) {}

bool CQRCodeCondition::MatchCodes(const CQRCodeParam& param, const std::vector<QString>& texts)
{
    // Without a keyword one decoded text of any content is enough, but an empty list still fails.
    if (param.m_keyword.text.isEmpty())
        return !texts.empty();
    for (const QString& text : texts)
        if (StringIncludes(text, param.m_keyword))
            return true;
    return false;
}

bool CQRCodeCondition::Match(const CQRCodeParam& param, const TBObject& object)
{
    std::vector<QString> urls;
    GetImageUrls(object, urls);
    CImageCache& cache = CImageCache::GetInstance();
    for (const QString& url : urls) {
        std::vector<QString> texts;
        // An address whose codes cannot be had is passed over, so the pictures after it still
        // count. The first hit ends the loop and later pictures are not asked for.
        if (cache.GetQRCodes(url, texts) && MatchCodes(param, texts))
            return true;
    }
    return false;
}

QString CQRCodeCondition::GetDescription(const CConditionParam& param)
{
    const auto* code = ParamAs<CQRCodeParam>(param);
    if (code == nullptr)
        return CCondition::GetDescription(param);
    if (code->m_keyword.text.isEmpty())
        return QStringLiteral("含有二维码");
    return QStringLiteral("含有二维码，内容含有") + CKeywordCondition::KeywordText(code->m_keyword);
}

std::unique_ptr<CConditionParam> CQRCodeCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    auto code = std::make_unique<CQRCodeParam>();
    if (element != nullptr)
        code->m_keyword = ReadField<RegexText>(*element, "Keyword", RegexText());
    return code;
}

void CQRCodeCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    const auto* code = ParamAs<CQRCodeParam>(param);
    if (code == nullptr || element == nullptr)
        return;
    WriteChildOption<RegexText>(*element, "Keyword", code->m_keyword);
}

std::unique_ptr<CConditionParam> CQRCodeCondition::CloneParam(const CConditionParam& param)
{
    const auto* code = ParamAs<CQRCodeParam>(param);
    return code != nullptr ? std::make_unique<CQRCodeParam>(*code) : CCondition::CloneParam(param);
}

// The two integers stay untouched: the match lies in a picture, so there is no stretch of text to
// report, and the caller keeps the values it passed in.
bool CQRCodeCondition::MatchThread(const CConditionParam& param, const ThreadInfo& thread, int&, int&)
{
    const auto* code = ParamAs<CQRCodeParam>(param);
    return code != nullptr && Match(*code, thread);
}

bool CQRCodeCondition::MatchPost(const CConditionParam& param, const PostInfo& post, int&, int&)
{
    const auto* code = ParamAs<CQRCodeParam>(param);
    return code != nullptr && Match(*code, post);
}

bool CQRCodeCondition::MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int&, int&)
{
    const auto* code = ParamAs<CQRCodeParam>(param);
    return code != nullptr && Match(*code, lzl);
}

template class Singleton<CQRCodeCondition>;
