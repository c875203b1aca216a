/*
 * Compares a post's level with a set limit, as one condition of a rule. The operator and level are
 * read from XML with checks, written back under the same element names, described as text and
 * tested in MatchPost. The methods that take a parameter object first cast it with ParamAs; for a
 * parameter of another class they fall back to the base class, write nothing or report no match.
 */
#include <core/LevelCondition.h>

#include "ItemNumber.h"
#include "ParamCast.h"

#include <core/ConditionFields.h>

namespace {

bool ValidOperator(const int& op)
{
    return op == CLevelParam::LESS_EQUAL || op == CLevelParam::GREATER_EQUAL;
}

bool ValidLevel(const int& level)
{
    return level >= 1 && level <= 18;
}

}  // namespace

CLevelParam::CLevelParam() : CConditionParam(CLevelCondition::Name()) {}

QString CLevelCondition::OperatorText(int op)
{
    switch (op) {
    case CLevelParam::LESS_EQUAL:
        return QStringLiteral("等级 <= ");
    case CLevelParam::GREATER_EQUAL:
        return QStringLiteral("等级 >= ");
    default:
        return QString();
    }
}

QString CLevelCondition::GetDescription(const CConditionParam& param)
{
    const auto* level = ParamAs<CLevelParam>(param);
    if (level == nullptr)
        return CCondition::GetDescription(param);
    return OperatorText(level->m_operator) + QString::number(level->m_level);
}

std::unique_ptr<CConditionParam> CLevelCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    auto level = std::make_unique<CLevelParam>();
    // Without an element the parameter keeps the values it was constructed with; the defaults
    // given to ReadField below are not applied.
    if (element == nullptr)
        return level;
    level->m_operator = ReadField<int>(*element, "Operator", CLevelParam::LESS_EQUAL, ValidOperator);
    level->m_level = ReadField<int>(*element, "Level", 1, ValidLevel);
    return level;
}

void CLevelCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    const auto* level = ParamAs<CLevelParam>(param);
    if (level == nullptr || element == nullptr)
        return;
    WriteChildOption<int>(*element, "Operator", level->m_operator);
    WriteChildOption<int>(*element, "Level", level->m_level);
}

std::unique_ptr<CConditionParam> CLevelCondition::CloneParam(const CConditionParam& param)
{
    const auto* level = ParamAs<CLevelParam>(param);
    return level != nullptr ? std::make_unique<CLevelParam>(*level) : CCondition::CloneParam(param);
}

bool CLevelCondition::MatchPost(const CConditionParam& param, const PostInfo& post, int&, int&)
{
    const auto* level = ParamAs<CLevelParam>(param);
    // A levelId that yields no number fails the match under either operator, rather than counting
    // as some low level.
    const std::optional<int> postLevel = ItemNumber(post.levelId);
    if (level == nullptr || !postLevel)
        return false;
    // Both limits are inclusive: with m_level 3, LESS_EQUAL takes a post of level 3 but not 4, and
    // GREATER_EQUAL takes 3 but not 2. An unknown operator matches nothing.
    switch (level->m_operator) {
    case CLevelParam::LESS_EQUAL:
        return *postLevel <= level->m_level;
    case CLevelParam::GREATER_EQUAL:
        return *postLevel >= level->m_level;
    default:
        return false;
    }
}

template class Singleton<CLevelCondition>;
