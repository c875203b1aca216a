#pragma once
// A rule is a named list of conditions that must all hold.

#include <core/Condition.h>

#include <forumlink/TBObject.h>

#include <QString>

#include <memory>
#include <vector>

class CRule {
public:
    CRule() = default;
    // A copy clones every parameter through its type, so editing the copy
    // never changes the source.
    CRule(const CRule& other);
    CRule& operator=(const CRule& other);
    CRule(CRule&&) noexcept = default;
    CRule& operator=(CRule&&) noexcept = default;
    virtual ~CRule() = default;

    // A rule without conditions never matches. Conditions are tried in order
    // and all receive the same pos and length, so those hold what the last
    // text-matching condition tried wrote.
    bool Match(const ThreadInfo& thread, int& pos, int& length) const;
    bool Match(const PostInfo& post, int& pos, int& length) const;
    bool Match(const LzlInfo& lzl, int& pos, int& length) const;

    QString m_name;
    std::vector<std::shared_ptr<CConditionParam>> m_conditions;
};

class CIllegalRule : public CRule {
public:
    CIllegalRule() = default;

    // 0 or 1: what this rule catches always waits for the user's confirmation.
    int m_forceToConfirm = 0;
    // How many items this rule has caught; saved with the rule.
    int m_trigCount = 0;
};
