#pragma once
// The creation time of an item.

#include <core/Condition.h>

#include <forumlink/Singleton.h>

#include <QString>

#include <cstdint>

class CTimeParam : public CConditionParam {
public:
    enum Operator { NOT_AFTER = 0, NOT_BEFORE = 1 };

    // m_time starts at the current time.
    CTimeParam();

    int m_operator = NOT_BEFORE;
    // Seconds since 1970-01-01 UTC.
    int64_t m_time = 0;
};

class CTimeCondition : public CCondition, public Singleton<CTimeCondition> {
    friend class Singleton<CTimeCondition>;

public:
    static QString Name() { return QStringLiteral("时间条件"); }
    // "时间 <= " or "时间 >= "; empty for any other operator.
    static QString OperatorText(int op);

    QString GetDescription(const CConditionParam& param) override;
    std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element) override;
    void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element) override;
    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param) override;
    bool MatchThread(const CConditionParam& param, const ThreadInfo& thread, int& pos, int& length) override;
    bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length) override;
    bool MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length) override;

private:
    CTimeCondition() : CCondition(Name()) {}
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CTimeCondition>;
