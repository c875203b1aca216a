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
// The prefilter works on a summary of the rule lists, made when the lists
// are first judged and again whenever they have changed. The lists are plain
// members that any code may change, so the summary holds the conditions it
// was made from and, before passing over a rule, confirms that the rule
// still holds them; a rule that does not is tried, and the summary is made
// again for the next item. The conditions of illegal rules are confirmed by
// identity, those of trusted rules also field by field; a summary is also
// made again after every PostChange of the configuration. So code that
// edits a condition of an illegal rule of a plan in use either replaces the
// condition or the rule, or edits it inside OnChange … PostChange, as the
// settings window does (see ConditionStamp in KeywordPrefilter.cpp).

#include <forumlink/TBObject.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CKVNCoreConfig;

class CKeywordPrefilter {
public:
    enum RuleList {
        TRUSTED_RULES = 0,
        ILLEGAL_RULES = 1,
    };

    struct Summary;
    struct KindPlan;
    struct Exclusion;

    // The judgement of one item. It holds the prefilter until it ends; the
    // caller holds the configuration's m_optionsLock for as long.
    class Pass {
    public:
        Pass(Pass&&) noexcept;
        Pass& operator=(Pass&&) = delete;
        ~Pass();

        // The first rule of list at or after from that must be tried on the
        // item: every rule skipped would fail without writing pos or length.
        // The size of the list when none is left.
        size_t NextToTry(RuleList list, size_t from);

    private:
        friend class CKeywordPrefilter;
        Pass(std::unique_lock<std::mutex> lock, Summary& summary, const CKVNCoreConfig& config, const TBObject& item);
        template <class Rule>
        size_t NextToTry(RuleList list, const std::vector<Rule>& rules, size_t from);
        // Works out which rules of a block of list are passed over: those
        // the item's texts exclude, if their conditions are still those the
        // summary was made from.
        template <class Rule>
        void Decide(RuleList list, const std::vector<Rule>& rules, size_t block);
        bool Excludes(const KindPlan& plan, const Exclusion* exclusions) const;
        // Finds the keywords in the item's author name, or in its content.
        void Scan(bool author);

        std::unique_lock<std::mutex> m_lock;
        Summary* m_summary;
        const CKVNCoreConfig* m_config;
        const TBObject* m_item;
        // Rules below these indexes are decided.
        size_t m_decided[2] = {0, 0};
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
