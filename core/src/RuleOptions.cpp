/*
 * Reads and writes conditions and rules as XML child elements, for options holding a single
 * condition, a plain rule or a CIllegalRule. Both kinds of rule go through ReadRule and WriteRule,
 * which share the element names; a single condition is handed on to the condition type that its
 * Name selects. A Read that finds no element, or whose result fails m_isValid, ends in UseDefault.
 */
#include <core/RuleOptions.h>

#include <core/ConditionFields.h>

#include <helper/PlatformHooks.h>

#include <tinyxml2.h>

#include <algorithm>

using ConditionList = std::vector<std::shared_ptr<CConditionParam>>;

namespace {

const char CONDITIONS[] = "Conditions";

void ReadRule(const tinyxml2::XMLElement& element, CRule& rule)
{
    rule.m_name = ReadField<QString>(element, "Name", QString());
    ConditionList conditions = ReadField<ConditionList>(element, CONDITIONS, ConditionList());
    // MatchAll fails a rule that holds an empty pointer, so one left in the list would keep the
    // whole rule from matching.
    std::erase(conditions, nullptr);
    rule.m_conditions = std::move(conditions);
}

void WriteRule(tinyxml2::XMLElement& element, const CRule& rule)
{
    WriteChildOption<QString>(element, "Name", rule.m_name);
    WriteChildOption<ConditionList>(element, CONDITIONS, rule.m_conditions);
}

}  // namespace

void COption<std::shared_ptr<CConditionParam>>::Read(const tinyxml2::XMLElement& parent)
{
    const tinyxml2::XMLElement* element = parent.FirstChildElement(m_name.constData());
    if (element == nullptr) {
        UseDefault();
        return;
    }
    const QString name = ReadField<QString>(*element, "Name", QString());
    // An unknown name only brings up a warning; reading goes on with what GetCondition returns for
    // it, and m_isValid decides on the result.
    if (!CCondition::IsRegistered(name))
        ShowMessage(QStringLiteral("未知的条件：") + name, QString(), MessageIcon::Warning);
    m_value = std::shared_ptr<CConditionParam>(CCondition::GetCondition(name).ReadParam(element));
    if (!m_isValid(m_value))
        UseDefault();
}

void COption<std::shared_ptr<CConditionParam>>::Write(tinyxml2::XMLElement& parent) const
{
    // An empty pointer writes no element at all, which Read answers with the default.
    if (!m_value)
        return;
    tinyxml2::XMLElement* element = parent.InsertNewChildElement(m_name.constData());
    // The option writes Name itself, outside WriteParam, because Read needs it to pick the
    // condition type before that type can read the rest.
    WriteChildOption<QString>(*element, "Name", m_value->m_conditionName);
    m_value->GetCondition().WriteParam(*m_value, element);
}

void COption<CRule>::Read(const tinyxml2::XMLElement& parent)
{
    const tinyxml2::XMLElement* element = parent.FirstChildElement(m_name.constData());
    if (element == nullptr) {
        UseDefault();
        return;
    }
    ReadRule(*element, m_value);
    if (!m_isValid(m_value))
        UseDefault();
}

void COption<CRule>::Write(tinyxml2::XMLElement& parent) const
{
    WriteRule(*parent.InsertNewChildElement(m_name.constData()), m_value);
}

void COption<CIllegalRule>::Read(const tinyxml2::XMLElement& parent)
{
    const tinyxml2::XMLElement* element = parent.FirstChildElement(m_name.constData());
    if (element == nullptr) {
        UseDefault();
        return;
    }
    ReadRule(*element, m_value);
    // ReadRule fills only the CRule part. These two numbers sit beside Name and Conditions in the
    // same element, with 0 as their default, and must be set before m_isValid sees the whole
    // value.
    m_value.m_forceToConfirm = ReadField<int>(*element, "ForceToConfirm", 0);
    m_value.m_trigCount = ReadField<int>(*element, "TrigCount", 0);
    if (!m_isValid(m_value))
        UseDefault();
}

void COption<CIllegalRule>::Write(tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* element = parent.InsertNewChildElement(m_name.constData());
    WriteRule(*element, m_value);
    WriteChildOption<int>(*element, "ForceToConfirm", m_value.m_forceToConfirm);
    WriteChildOption<int>(*element, "TrigCount", m_value.m_trigCount);
}
