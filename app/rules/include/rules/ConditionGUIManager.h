#pragma once
// The registry of condition editors: for each condition type the user can
// add to a rule, the window that edits its parameter. The built-in editors
// are registered at start-up; a plug-in that brings a condition type of its
// own registers its editor with AddConditionGUI. The rule editor offers the
// types in registration order.

#include <forumlink/Singleton.h>

#include <QString>

#include <functional>
#include <vector>

class CConditionParam;

class CConditionGUIManager : public Singleton<CConditionGUIManager> {
    friend class Singleton<CConditionGUIManager>;

public:
    // Edits param in place and returns it, or, given null, returns a new
    // parameter owned by the caller; null when the user cancelled (a new
    // parameter is then deleted by the editor itself).
    using Editor = std::function<CConditionParam*(CConditionParam* param)>;

    struct Entry {
        QString name;
        Editor editor;
    };

    // Refused (false) for a name the core has no condition type of, for a
    // name already registered and for an empty editor.
    bool Register(const QString& name, Editor editor);
    // The entry's index, -1 when none; names compare exactly.
    int Find(const QString& name) const;
    const std::vector<Entry>& Entries() const { return m_entries; }
    std::vector<QString> Names() const;
    // Editors may hold code of plug-ins: emptied before plug-ins unload.
    void Clear() { m_entries.clear(); }

private:
    CConditionGUIManager() = default;
    ~CConditionGUIManager() override = default;

    // Filled and read on the window thread only.
    std::vector<Entry> m_entries;
};

extern template class Singleton<CConditionGUIManager>;

// The host function plug-ins register their editors with.
bool AddConditionGUI(const QString& name, CConditionGUIManager::Editor editor);
