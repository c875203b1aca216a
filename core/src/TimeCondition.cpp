/*
 * Compares an item's creation time with a set moment, for threads, posts and sub-posts alike.
 * MatchThread, MatchPost and MatchLzl hand their item to one local function, which works on the
 * TBObject base because createTime is all it needs. Times are kept, read and written as seconds
 * and turned into local time only for the description. A parameter that is not a CTimeParam never
 * matches and is not written; describing and cloning it is left to the base class.
 */
#include <core/TimeCondition.h>

#include "ParamCast.h"

#include <core/ConditionFields.h>

#include <ctime>

namespace {

bool ValidOperator(const int& op)
{
    return op == CTimeParam::NOT_AFTER || op == CTimeParam::NOT_BEFORE;
}

// Items whose source gives no time carry 0 and never match.
bool Match(const CConditionParam& param, const TBObject& item)
{
    const auto* time = ParamAs<CTimeParam>(param);
    if (time == nullptr || item.createTime == 0)
        return false;
    // Both comparisons include the set moment: with m_time 1000, an item created at 1000 matches
    // under either operator, one created at 999 only under NOT_AFTER.
    switch (time->m_operator) {
    case CTimeParam::NOT_AFTER:
        return item.createTime <= time->m_time;
    case CTimeParam::NOT_BEFORE:
        return item.createTime >= time->m_time;
    default:
        return false;
    }
}

QString LocalTimeText(int64_t seconds)
{
    const std::time_t time = std::time_t(seconds);
    std::tm local{};
    char text[100];
    // localtime_r fills the caller's own struct, so threads share no buffer. It returns null when
    // the time cannot be represented, and the text is then empty.
    if (localtime_r(&time, &local) == nullptr)
        return QString();
    // %X follows the current C locale, hence the decoding as local 8-bit text. The size returned
    // leaves out the terminating zero.
    const size_t size = std::strftime(text, sizeof text, "%Y-%m-%d %X", &local);
    return QString::fromLocal8Bit(text, qsizetype(size));
}

}  // namespace

CTimeParam::CTimeParam() : CConditionParam(CTimeCondition::Name()), m_time(std::time(nullptr)) {}

QString CTimeCondition::OperatorText(int op)
{
    switch (op) {
    case CTimeParam::NOT_AFTER:
        return QStringLiteral("时间 <= ");
    case CTimeParam::NOT_BEFORE:
        return QStringLiteral("时间 >= ");
    default:
        return QString();
    }
}

QString CTimeCondition::GetDescription(const CConditionParam& param)
{
    const auto* time = ParamAs<CTimeParam>(param);
    if (time == nullptr)
        return CCondition::GetDescription(param);
    return OperatorText(time->m_operator) + LocalTimeText(time->m_time);
}

std::unique_ptr<CConditionParam> CTimeCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    auto time = std::make_unique<CTimeParam>();
    // Without an element m_time stays at the moment of construction, unlike an element that merely
    // lacks Time.
    if (element == nullptr)
        return time;
    time->m_operator = ReadField<int>(*element, "Operator", CTimeParam::NOT_BEFORE, ValidOperator);
    // A missing time is 0, not the moment of reading.
    time->m_time = ReadField<int64_t>(*element, "Time", 0);
    return time;
}

void CTimeCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    const auto* time = ParamAs<CTimeParam>(param);
    if (time == nullptr || element == nullptr)
        return;
    WriteChildOption<int>(*element, "Operator", time->m_operator);
    WriteChildOption<int64_t>(*element, "Time", time->m_time);
}

std::unique_ptr<CConditionParam> CTimeCondition::CloneParam(const CConditionParam& param)
{
    const auto* time = ParamAs<CTimeParam>(param);
    return time != nullptr ? std::make_unique<CTimeParam>(*time) : CCondition::CloneParam(param);
}

bool CTimeCondition::MatchThread(const CConditionParam& param, const ThreadInfo& thread, int&, int&)
{
    return Match(param, thread);
}

bool CTimeCondition::MatchPost(const CConditionParam& param, const PostInfo& post, int&, int&)
{
    return Match(param, post);
}

bool CTimeCondition::MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int&, int&)
{
    return Match(param, lzl);
}

template class Singleton<CTimeCondition>;
