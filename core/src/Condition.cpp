/*
 * Forwards each call on a condition parameter to the type registered under its name, and
 * implements the fallback type for names that have none. A parameter carries data and a type name,
 * not a pointer to its type, so the registry is searched again on each description, clone or
 * match. The fallback keeps the XML it was given in a CDefaultConditionParam, matches no item, and
 * puts that XML back when the condition is written.
 */
#include <core/Condition.h>

#include <core/ConditionFields.h>

#include <helper/PlatformHooks.h>

#include <tinyxml2.h>

// s_conditions and s_defaultCondition are defined in CoreLibrary.cpp, where
// the order of the library's load-time objects is fixed.

CCondition& CConditionParam::GetCondition() const
{
    return CCondition::GetCondition(m_conditionName);
}

QString CConditionParam::GetDescription() const
{
    return GetCondition().GetDescription(*this);
}

std::unique_ptr<CConditionParam> CConditionParam::Clone() const
{
    return GetCondition().CloneParam(*this);
}

bool CConditionParam::MatchThread(const ThreadInfo& thread, int& pos, int& length) const
{
    return GetCondition().MatchThread(*this, thread, pos, length);
}

bool CConditionParam::MatchPost(const PostInfo& post, int& pos, int& length) const
{
    return GetCondition().MatchPost(*this, post, pos, length);
}

bool CConditionParam::MatchLzl(const LzlInfo& lzl, int& pos, int& length) const
{
    return GetCondition().MatchLzl(*this, lzl, pos, length);
}

CDefaultConditionParam::CDefaultConditionParam(const QString& conditionName, const tinyxml2::XMLElement* element)
    : CConditionParam(conditionName), m_xml(std::make_unique<tinyxml2::XMLDocument>())
{
    // A tinyxml2 node belongs to its document, so the element is cloned into m_xml and outlives
    // the parsed file. With a null element the document stays empty and Element() returns null.
    if (element != nullptr)
        m_xml->InsertEndChild(element->DeepClone(m_xml.get()));
}

CDefaultConditionParam::CDefaultConditionParam(const CDefaultConditionParam& other)
    : CDefaultConditionParam(other.m_conditionName, other.Element())
{
}

CDefaultConditionParam::~CDefaultConditionParam() = default;

const tinyxml2::XMLElement* CDefaultConditionParam::Element() const
{
    return m_xml->RootElement();
}

QString CCondition::GetDescription(const CConditionParam& param)
{
    return QStringLiteral("未知条件：") + param.m_conditionName;
}

std::unique_ptr<CConditionParam> CCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    const QString name = element != nullptr ? ReadField<QString>(*element, "Name", QString()) : QString();
    return std::make_unique<CDefaultConditionParam>(name, element);
}

void CCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    // Replace the element just begun (it holds only "Name") by the one read,
    // so the condition goes back to the file exactly as it came.
    const auto* stored = dynamic_cast<const CDefaultConditionParam*>(&param);
    // A parameter without stored XML leaves the begun element in place, so its "Name" still
    // reaches the file.
    if (element == nullptr || stored == nullptr || stored->Element() == nullptr)
        return;
    tinyxml2::XMLNode* parent = element->Parent();
    if (parent == nullptr)
        return;
    // Insert before deleting: element marks the position among its siblings. DeleteChild then
    // frees it, so the caller's pointer is dead after this call.
    parent->InsertAfterChild(element, stored->Element()->DeepClone(element->GetDocument()));
    parent->DeleteChild(element);
}

std::unique_ptr<CConditionParam> CCondition::CloneParam(const CConditionParam& param)
{
    if (const auto* stored = dynamic_cast<const CDefaultConditionParam*>(&param))
        return std::make_unique<CDefaultConditionParam>(*stored);
    // A parameter of any other class keeps just its name here; its fields are not copied.
    return std::make_unique<CDefaultConditionParam>(param.m_conditionName, nullptr);
}

bool CCondition::MatchThread(const CConditionParam&, const ThreadInfo&, int&, int&)
{
    // A rule needs all its conditions to hold, so one with an unknown condition never matches. The
    // same goes for item kinds a type does not override, such as threads for CLevelCondition.
    return false;
}

bool CCondition::MatchPost(const CConditionParam&, const PostInfo&, int&, int&)
{
    return false;
}

bool CCondition::MatchLzl(const CConditionParam&, const LzlInfo&, int&, int&)
{
    return false;
}

bool CCondition::AddCondition(CCondition& condition)
{
    // emplace leaves an existing entry untouched. The map stores the address, so the condition
    // must outlive its registration.
    if (!s_conditions.emplace(condition.m_name, &condition).second) {
        ShowMessage(QStringLiteral("条件ID冲突：") + condition.m_name, QString(), MessageIcon::Warning);
        return false;
    }
    return true;
}

CCondition& CCondition::GetCondition(const QString& name)
{
    const auto found = s_conditions.find(name);
    return found == s_conditions.end() ? s_defaultCondition : *found->second;
}

bool CCondition::IsRegistered(const QString& name)
{
    return s_conditions.count(name) != 0;
}
