#pragma once
// A type is reached through its parameter's m_conditionName; a parameter of
// another class under a borrowed name must not be read as the type's own.

#include <core/Condition.h>

template <class Param>
const Param* ParamAs(const CConditionParam& param)
{
    return dynamic_cast<const Param*>(&param);
}
