#pragma once
// An item matches when one of its pictures shows a QR code, or a code whose
// text holds a keyword: picture spam leads to a chat group through one.

#include <core/Condition.h>

#include <forumlink/Singleton.h>
#include <helper/RegexText.h>

#include <QString>

#include <vector>

class CQRCodeParam : public CConditionParam {
public:
    CQRCodeParam();

    // Plain text or a regular expression searched in each decoded text, as
    // the keyword condition searches; empty: any code that decodes matches.
    RegexText m_keyword;
};

class CQRCodeCondition : public CCondition, public Singleton<CQRCodeCondition> {
    friend class Singleton<CQRCodeCondition>;

public:
    static QString Name() { return QStringLiteral("二维码条件"); }

    // Whether one of the decoded texts makes the parameter match.
    static bool MatchCodes(const CQRCodeParam& param, const std::vector<QString>& texts);

    QString GetDescription(const CConditionParam& param) override;
    std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element) override;
    void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element) override;
    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param) override;
    // The three leave pos and length alone: the codes are not in the item's text.
    bool MatchThread(const CConditionParam& param, const ThreadInfo& thread, int& pos, int& length) override;
    bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length) override;
    bool MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length) override;

private:
    CQRCodeCondition() : CCondition(Name()) {}

    // The pictures as the picture condition lists them, each decoded once
    // by the cache; the first that matches ends the search.
    static bool Match(const CQRCodeParam& param, const TBObject& object);
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CQRCodeCondition>;
