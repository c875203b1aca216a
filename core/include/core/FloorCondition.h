#pragma once
// The floor of a post, or of the post a sub-post hangs under; threads never match.

#include <core/Condition.h>

#include <forumlink/Singleton.h>

#include <QString>

class CFloorParam : public CConditionParam {
public:
    enum Operator { LESS_EQUAL = 0, EQUAL = 1, GREATER_EQUAL = 2 };

    CFloorParam();

    int m_operator = LESS_EQUAL;
    int m_floor = 2;
};

class CFloorCondition : public CCondition, public Singleton<CFloorCondition> {
    friend class Singleton<CFloorCondition>;

public:
    static QString Name() { return QStringLiteral("楼层条件"); }
    // "楼层 <= ", "楼层 = " or "楼层 >= "; empty for any other operator.
    static QString OperatorText(int op);

    QString GetDescription(const CConditionParam& param) override;
    std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element) override;
    void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element) override;
    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param) override;
    bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length) override;
    bool MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length) override;

private:
    CFloorCondition() : CCondition(Name()) {}
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CFloorCondition>;
