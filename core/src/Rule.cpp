/*
 * Tests an item against a rule's conditions, which must all match, and copies rules together with
 * their conditions. The three Match overloads differ only in the CConditionParam method they hand
 * to MatchAll. Copying clones the conditions instead of sharing the pointers, so a rule and its
 * copy can be changed separately.
 */
#include <core/Rule.h>

namespace {

std::vector<std::shared_ptr<CConditionParam>> CloneAll(const std::vector<std::shared_ptr<CConditionParam>>& conditions)
{
    std::vector<std::shared_ptr<CConditionParam>> clones;
    clones.reserve(conditions.size());
    // Empty pointers keep their place, so a copied rule fails in MatchAll just as its source does.
    for (const auto& condition : conditions)
        clones.push_back(condition ? std::shared_ptr<CConditionParam>(condition->Clone()) : nullptr);
    return clones;
}

// An empty pointer (only code can put one there) fails the rule rather than
// being skipped: a rule must never match on fewer conditions than it shows.
template <class Item>
bool MatchAll(const std::vector<std::shared_ptr<CConditionParam>>& conditions, const Item& item, int& pos, int& length,
              bool (CConditionParam::*match)(const Item&, int&, int&) const)
{
    // Without this test the loop would fall through to true, and a rule with no conditions would
    // match every item.
    if (conditions.empty())
        return false;
    // All conditions get the same pos and length, so a later one can overwrite what an earlier one
    // set, and values may remain after a failed match.
    for (const auto& condition : conditions) {
        if (!condition || !((*condition).*match)(item, pos, length))
            return false;
    }
    return true;
}

}  // namespace

CRule::CRule(const CRule& other) : m_name(other.m_name), m_conditions(CloneAll(other.m_conditions)) {}

CRule& CRule::operator=(const CRule& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_conditions = CloneAll(other.m_conditions);
    }
    return *this;
}

bool CRule::Match(const ThreadInfo& thread, int& pos, int& length) const
{
    return MatchAll(m_conditions, thread, pos, length, &CConditionParam::MatchThread);
}

bool CRule::Match(const PostInfo& post, int& pos, int& length) const
{
    return MatchAll(m_conditions, post, pos, length, &CConditionParam::MatchPost);
}

bool CRule::Match(const LzlInfo& lzl, int& pos, int& length) const
{
    return MatchAll(m_conditions, lzl, pos, length, &CConditionParam::MatchLzl);
}
