#pragma once
// Condition types and their parameters. A type is a process-wide object that
// matches, describes, reads, writes and copies parameters; a parameter holds
// what the user entered and names its type. Types are found by name, so rule
// lists can hold conditions of any type, plug-ins' included, and a condition
// whose type is not registered survives a load and a save unchanged.

#include <forumlink/TBObject.h>

#include <QString>

#include <map>
#include <memory>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class CCondition;

class CConditionParam {
public:
    explicit CConditionParam(const QString& conditionName) : m_conditionName(conditionName) {}
    CConditionParam(const CConditionParam&) = default;
    CConditionParam& operator=(const CConditionParam&) = default;
    virtual ~CConditionParam() = default;

    // Each of these looks the type up by m_conditionName and forwards to it.
    CCondition& GetCondition() const;
    QString GetDescription() const;
    std::unique_ptr<CConditionParam> Clone() const;
    bool MatchThread(const ThreadInfo& thread, int& pos, int& length) const;
    bool MatchPost(const PostInfo& post, int& pos, int& length) const;
    bool MatchLzl(const LzlInfo& lzl, int& pos, int& length) const;

    QString m_conditionName;
};

// The parameter of a type that is not registered: the condition's element
// exactly as it was read, so that it is written back verbatim.
class CDefaultConditionParam : public CConditionParam {
public:
    CDefaultConditionParam(const QString& conditionName, const tinyxml2::XMLElement* element);
    CDefaultConditionParam(const CDefaultConditionParam& other);
    CDefaultConditionParam& operator=(const CDefaultConditionParam&) = delete;
    ~CDefaultConditionParam() override;

    // The stored element (null when none was given).
    const tinyxml2::XMLElement* Element() const;

private:
    std::unique_ptr<tinyxml2::XMLDocument> m_xml;
};

// The base class is also the default type: it describes a parameter as
// unknown, keeps its XML verbatim and never matches, so a rule holding an
// unknown condition never matches.
class CCondition {
public:
    explicit CCondition(const QString& name) : m_name(name) {}
    CCondition(const CCondition&) = default;
    CCondition& operator=(const CCondition&) = delete;
    virtual ~CCondition() = default;

    virtual QString GetDescription(const CConditionParam& param);
    // element is the condition's "value" element.
    virtual std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element);
    // element is the condition's "value" element, "Name" already written.
    virtual void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element);
    virtual std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param);
    // pos and length receive what a text-matching condition found; every
    // other condition leaves them alone.
    virtual bool MatchThread(const CConditionParam& param, const ThreadInfo& thread, int& pos, int& length);
    virtual bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length);
    virtual bool MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length);

    // Registers a type under its m_name. A taken name warns with
    // "条件ID冲突：" + name, keeps the first registration and returns false.
    static bool AddCondition(CCondition& condition);
    // The registered type, or s_defaultCondition.
    static CCondition& GetCondition(const QString& name);
    static bool IsRegistered(const QString& name);

    const QString m_name;

    // Filled while the libraries load (the core's own types, then plug-ins'),
    // only read afterwards, so lookups take no lock. Entries are never removed.
    static std::map<QString, CCondition*> s_conditions;
    static CCondition s_defaultCondition;
};
