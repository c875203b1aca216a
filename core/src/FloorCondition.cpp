/*
 * Compares the floor number of a post or sub-post with a limit, and gives that condition its
 * description, XML form and copy. Both match methods pass the item's floor text to one shared
 * helper, which converts it and applies the parameter's operator. A parameter of another class
 * never matches; describing or cloning it falls back to CCondition.
 */
#include <core/FloorCondition.h>

#include "ItemNumber.h"
#include "ParamCast.h"

#include <core/ConditionFields.h>

namespace {

// The test accepts everything between its two ends, so a new operator needs a value in that range
// plus a case in Match and in OperatorText.
bool ValidOperator(const int& op)
{
    return op >= CFloorParam::LESS_EQUAL && op <= CFloorParam::GREATER_EQUAL;
}

bool ValidFloor(const int& floor)
{
    return floor >= 1;
}

// A sub-post's floor is that of the post it hangs under.
bool Match(const CConditionParam& param, const QString& itemFloor)
{
    const auto* floor = ParamAs<CFloorParam>(param);
    const std::optional<int> value = ItemNumber(itemFloor);
    // A floor text that yields no number fails under every operator, <= included.
    if (floor == nullptr || !value)
        return false;
    // For an item on floor 3 and m_floor 2, only GREATER_EQUAL holds; on floor 2 all three do.
    switch (floor->m_operator) {
    case CFloorParam::LESS_EQUAL:
        return *value <= floor->m_floor;
    case CFloorParam::EQUAL:
        return *value == floor->m_floor;
    case CFloorParam::GREATER_EQUAL:
        return *value >= floor->m_floor;
    default:
        return false;
    }
}

}  // namespace

CFloorParam::CFloorParam() : CConditionParam(CFloorCondition::Name()) {}

QString CFloorCondition::OperatorText(int op)
{
    switch (op) {
    case CFloorParam::LESS_EQUAL:
        return QStringLiteral("楼层 <= ");
    case CFloorParam::EQUAL:
        return QStringLiteral("楼层 = ");
    case CFloorParam::GREATER_EQUAL:
        return QStringLiteral("楼层 >= ");
    default:
        return QString();
    }
}

QString CFloorCondition::GetDescription(const CConditionParam& param)
{
    const auto* floor = ParamAs<CFloorParam>(param);
    if (floor == nullptr)
        return CCondition::GetDescription(param);
    return OperatorText(floor->m_operator) + QString::number(floor->m_floor);
}

std::unique_ptr<CConditionParam> CFloorCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    auto floor = std::make_unique<CFloorParam>();
    // Without an element the parameter keeps its constructed values; the fallbacks below are not
    // applied.
    if (element == nullptr)
        return floor;
    floor->m_operator = ReadField<int>(*element, "Operator", CFloorParam::LESS_EQUAL, ValidOperator);
    // The fallbacks of both fields together describe "楼层 <= 2".
    floor->m_floor = ReadField<int>(*element, "Floor", 2, ValidFloor);
    return floor;
}

void CFloorCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    const auto* floor = ParamAs<CFloorParam>(param);
    if (floor == nullptr || element == nullptr)
        return;
    // These field names must stay the ones ReadParam asks for, or saved conditions lose their
    // values.
    WriteChildOption<int>(*element, "Operator", floor->m_operator);
    WriteChildOption<int>(*element, "Floor", floor->m_floor);
}

std::unique_ptr<CConditionParam> CFloorCondition::CloneParam(const CConditionParam& param)
{
    const auto* floor = ParamAs<CFloorParam>(param);
    return floor != nullptr ? std::make_unique<CFloorParam>(*floor) : CCondition::CloneParam(param);
}

// pos and length stay untouched, so a position written by an earlier text condition of the rule
// survives.
bool CFloorCondition::MatchPost(const CConditionParam& param, const PostInfo& post, int&, int&)
{
    return Match(param, post.floor);
}

bool CFloorCondition::MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int&, int&)
{
    return Match(param, lzl.floor);
}

template class Singleton<CFloorCondition>;
