#pragma once
// The XML forms of conditions, rules and rule lists.
//
//   rule list:   <IllegalRules><item><value>RULE</value></item>...</IllegalRules>
//   RULE:        <Name>..</Name><Conditions><item><value>CONDITION</value></item>...</Conditions>
//                (illegal rules add <ForceToConfirm> and <TrigCount> after Conditions)
//   CONDITION:   <Name>type name</Name> followed by the fields the type writes
//
// The vector forms come from the generic containers of the option framework.

#include <core/Condition.h>
#include <core/Rule.h>

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>

#include <memory>

// Reading looks the type up by the "Name" child; an unregistered name warns
// with "未知的条件：" + name and keeps the element for the default type. A
// missing element gives the default, an empty pointer; an empty pointer is
// written as nothing at all.
template <>
class COption<std::shared_ptr<CConditionParam>> : public COptionTBase<std::shared_ptr<CConditionParam>> {
public:
    using COptionTBase<std::shared_ptr<CConditionParam>>::COptionTBase;
    using COptionTBase<std::shared_ptr<CConditionParam>>::operator=;
    void Read(const tinyxml2::XMLElement& parent) override;
    void Write(tinyxml2::XMLElement& parent) const override;
};

// A missing rule element reads as the default rule. A "Conditions" item
// without a condition in it is skipped: a rule never holds an empty pointer.
template <>
class COption<CRule> : public COptionTBase<CRule> {
public:
    using COptionTBase<CRule>::COptionTBase;
    using COptionTBase<CRule>::operator=;
    void Read(const tinyxml2::XMLElement& parent) override;
    void Write(tinyxml2::XMLElement& parent) const override;
};

// A missing "ForceToConfirm" or "TrigCount" reads as 0.
template <>
class COption<CIllegalRule> : public COptionTBase<CIllegalRule> {
public:
    using COptionTBase<CIllegalRule>::COptionTBase;
    using COptionTBase<CIllegalRule>::operator=;
    void Read(const tinyxml2::XMLElement& parent) override;
    void Write(tinyxml2::XMLElement& parent) const override;
};
