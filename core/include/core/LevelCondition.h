#pragma once
// The author's level in the forum; posts only (threads and sub-posts carry none).

#include <core/Condition.h>

#include <forumlink/Singleton.h>

#include <QString>

class CLevelParam : public CConditionParam {
public:
    enum Operator { LESS_EQUAL = 0, GREATER_EQUAL = 1 };

    CLevelParam();

    int m_operator = LESS_EQUAL;
    int m_level = 1;
};

class CLevelCondition : public CCondition, public Singleton<CLevelCondition> {
    friend class Singleton<CLevelCondition>;

public:
    static QString Name() { return QStringLiteral("等级条件"); }
    // "等级 <= " or "等级 >= "; empty for any other operator.
    static QString OperatorText(int op);

    QString GetDescription(const CConditionParam& param) override;
    std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element) override;
    void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element) override;
    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param) override;
    bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length) override;

private:
    CLevelCondition() : CCondition(Name()) {}
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CLevelCondition>;
