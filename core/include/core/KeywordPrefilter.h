#pragma once
// Plain keywords decide most rules of a large plan: a rule whose keyword is
// absent from an item cannot match it. The prefilter searches every plain
// keyword of the rule lists in one pass over the item's texts, so the rule
// listeners try only the rules that might match, and answer exactly as if
// they had tried every rule in order.
//
// A rule is passed over only when trying it is certain to fail and to write
// neither pos nor length: its conditions up to the deciding keyword are
// ones that never write them (level, time, floor, negated plain keywords),
// and the deciding keyword is absent (or, negated and case-insensitive,
// present). Every other rule is tried as it stands.
//
// The prefilter works on a summary of the rule lists. The lists are plain
// members that any code may change, so the summary keeps hold of what it
// was made from and compares it with the rule in hand before relying on it;
// a rule that changed is tried, and the summary is made again for the next
// item.

#include <forumlink/TBObject.h>

#include <cstddef>
#include <memory>
#include <mutex>

class CKVNCoreConfig;
class CRule;

class CKeywordPrefilter {
public:
    enum RuleList {
        TRUSTED_RULES = 0,
        ILLEGAL_RULES = 1,
    };

    struct Summary;

    // The judgement of one item. It holds the prefilter until it ends; the
    // caller holds the configuration's m_optionsLock for as long.
    class Pass {
    public:
        Pass(Pass&&) noexcept;
        Pass& operator=(Pass&&) = delete;
        ~Pass();

        // True when trying the rule at index of list on the item would fail
        // without writing pos or length; false when it must be tried.
        bool PassesOver(RuleList list, size_t index, const CRule& rule);

    private:
        friend class CKeywordPrefilter;
        Pass(std::unique_lock<std::mutex> lock, Summary& summary, const TBObject& item);
        // Finds the keywords in the item's author name, or in its content.
        void Scan(bool author);

        std::unique_lock<std::mutex> m_lock;
        Summary* m_summary;
        const TBObject* m_item;
        bool m_contentScanned = false;
        bool m_authorScanned = false;
    };

    CKeywordPrefilter();
    ~CKeywordPrefilter();
    CKeywordPrefilter(const CKeywordPrefilter&) = delete;
    CKeywordPrefilter& operator=(const CKeywordPrefilter&) = delete;

    // config's rule lists as they are now; call with its m_optionsLock held.
    Pass Begin(const CKVNCoreConfig& config, const TBObject& item);

private:
    std::mutex m_lock;
    std::unique_ptr<Summary> m_summary;
};
