#include <rules/ConditionGUIManager.h>

#include <core/Condition.h>

template class Singleton<CConditionGUIManager>;

bool CConditionGUIManager::Register(const QString& name, Editor editor)
{
    // An editor for a type the core cannot read or match would build
    // conditions that never match and are lost on the next load.
    if (!editor || !CCondition::IsRegistered(name) || Find(name) >= 0)
        return false;
    m_entries.push_back({name, std::move(editor)});
    return true;
}

int CConditionGUIManager::Find(const QString& name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name)
            return int(i);
    }
    return -1;
}

std::vector<QString> CConditionGUIManager::Names() const
{
    std::vector<QString> names;
    names.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        names.push_back(entry.name);
    return names;
}

bool AddConditionGUI(const QString& name, CConditionGUIManager::Editor editor)
{
    return CConditionGUIManager::GetInstance().Register(name, std::move(editor));
}
