#pragma once
// Finds every occurrence of many keywords in a text at once.
//
// The text is first read into classes, one per UTF-16 code unit: the class
// of the unit's lower case, 0 for a unit that no keyword holds. Lower case
// is what a case-insensitive plain keyword search makes of the text (code
// point by code point with the simple mapping, so positions do not move),
// and the keywords must be given in that form. A case-insensitive keyword
// is then found exactly where the rule's own search finds it; for a
// case-sensitive keyword, given as its lower-cased form, "not found" is
// certain while "found" still has to be confirmed by the rule itself.
//
// Keywords are found in the classes in one of two ways. Short keywords (the
// ones moderators write) are looked for only where one could start, going by
// the first two units, and each such start is followed through the trie of
// the keywords: every unit is looked at independently of the one before,
// which the processor overlaps. Sets holding a long keyword go through an
// Aho–Corasick automaton instead, which reads each unit once whatever the
// keywords.

#include <QString>

#include <cstdint>
#include <vector>

class CKeywordAutomaton {
public:
    using State = uint32_t;
    using Classes = std::vector<uint16_t>;

    CKeywordAutomaton() = default;
    // Keywords are numbered in the order given; each must be non-empty.
    // Equal keywords may be given; each keeps its own number. Throws
    // std::length_error for sets beyond what the tables can number.
    explicit CKeywordAutomaton(const std::vector<QString>& keywords);

    // Lower-cases text as the automaton reads it.
    static QString LowerCase(const QString& text);

    size_t KeywordCount() const { return m_keywordLength.size(); }
    int KeywordLength(uint32_t keyword) const { return m_keywordLength[keyword]; }

    // Appends the classes of size code units of text. The pieces of one text
    // may be appended one after another, as long as no surrogate pair is
    // split between two.
    void Classify(const char16_t* text, qsizetype size, Classes& classes) const;

    // Calls found(keyword, end) for every occurrence of a keyword in the
    // classes, end being one past its last unit.
    template <class Found>
    void Find(const Classes& classes, Found&& found) const;

private:
    static constexpr State START = 0;
    // Transitions from the states other than the start state, packed one to
    // a word (the state left, the class read, the state entered) in an
    // open-addressing table; 0 marks an empty slot.
    class Transitions {
    public:
        struct Edge {
            uint32_t unitClass;
            State target;
        };
        // edges[state] are the transitions that leave state.
        void Build(const std::vector<std::vector<Edge>>& edges);
        // The state entered, START when no transition leaves from on unitClass.
        State Find(State from, uint32_t unitClass) const;

    private:
        static constexpr int STATE_BITS = 24;
        static uint64_t Key(State from, uint32_t unitClass)
        {
            return (uint64_t(from) << 16 | unitClass) << STATE_BITS;
        }
        static uint32_t Slot(State from, uint32_t unitClass)
        {
            const uint32_t hash = from * 0x9E3779B1u ^ unitClass * 0x85EBCA77u;
            return hash ^ (hash >> 15);
        }
        std::vector<uint64_t> m_slots;
        uint32_t m_mask = 0;

    public:
        static constexpr State MAX_STATES = State(1) << STATE_BITS;
    };
    struct Outputs {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    // What a class may start: a keyword of its own, or longer keywords.
    enum StartKind : uint8_t {
        NO_START = 0,
        ONE_UNIT = 1,
        LONGER = 2,
    };
    // Marks the halves of surrogate pairs in m_classOfUnit: read on the slow path.
    static constexpr uint16_t SURROGATE = 0xFFFF;
    // Longer keywords make the automaton the faster way.
    static constexpr int LONGEST_FOLLOWED = 32;

    void BuildTrie(const std::vector<std::vector<uint32_t>>& keywords);
    void BuildAutomaton(const std::vector<std::vector<Transitions::Edge>>& children,
                        const std::vector<std::vector<uint32_t>>& ending);
    uint16_t SurrogateClass(char16_t unit) const { return m_classOfSurrogate[unit - 0xD800u]; }
    // A hash of the first two classes of a keyword, as a bit of the start filter.
    static uint32_t StartBit(uint32_t first, uint32_t second) { return ((first << 16 | second) * 0x9E3779B1u) >> 16; }
    static uint32_t Test(const std::vector<uint64_t>& bits, uint32_t bit) { return uint32_t(bits[bit / 64] >> (bit % 64)) & 1u; }
    static void Set(std::vector<uint64_t>& bits, uint32_t bit) { bits[bit / 64] |= uint64_t(1) << (bit % 64); }
    template <class Found>
    void FollowStarts(const Classes& classes, Found& found) const;
    template <class Found>
    void RunAutomaton(const Classes& classes, Found& found) const;

    // Per code unit of the text: the class of its lower-case form, 0 when no
    // keyword holds that form. Classes are numbered from 1 in order of first
    // appearance in the keywords.
    std::vector<uint16_t> m_classOfUnit;
    // Per surrogate code unit (0xD800 …): its class as a unit of a keyword.
    std::vector<uint16_t> m_classOfSurrogate;
    std::vector<int> m_keywordLength;
    bool m_followStarts = true;

    // The trie: the state after one class from the start, the other edges,
    // and the keywords ending in each state.
    std::vector<State> m_startNext;
    std::vector<uint8_t> m_startKind;
    // One bit per hash of the first two classes of each keyword longer than
    // one unit: a unit whose bit with the next is clear starts none of them.
    std::vector<uint64_t> m_pairs;
    Transitions m_children;
    std::vector<Outputs> m_own;
    std::vector<uint32_t> m_ownList;

    // The automaton, for sets with long keywords. When m_complete its table
    // holds every transition that leads deeper than one unit, so that a class
    // missing from it goes where it goes from the start state; otherwise (a
    // set whose full table would be too large) it holds the trie's edges and
    // a miss follows the failure links.
    Transitions m_deeper;
    bool m_complete = true;
    std::vector<State> m_fail;
    // Keywords ending in each state, its failure chain's included.
    std::vector<Outputs> m_all;
    std::vector<uint32_t> m_allList;
};

inline CKeywordAutomaton::State CKeywordAutomaton::Transitions::Find(State from, uint32_t unitClass) const
{
    const uint64_t key = Key(from, unitClass);
    constexpr uint64_t TARGET = (uint64_t(1) << STATE_BITS) - 1;
    for (uint32_t slot = Slot(from, unitClass) & m_mask;; slot = (slot + 1) & m_mask) {
        const uint64_t entry = m_slots[slot];
        if ((entry & ~TARGET) == key)
            return State(entry & TARGET);
        if (entry == 0)
            return START;
    }
}

template <class Found>
void CKeywordAutomaton::Find(const Classes& classes, Found&& found) const
{
    if (m_keywordLength.empty())
        return;
    if (m_followStarts)
        FollowStarts(classes, found);
    else
        RunAutomaton(classes, found);
}

template <class Found>
void CKeywordAutomaton::FollowStarts(const Classes& classes, Found& found) const
{
    const size_t size = classes.size();
    const uint16_t* const unit = classes.data();
    for (size_t i = 0; i < size; ++i) {
        // Whether a keyword may start here, worked out without a branch on
        // each test: most units start none, and the processor guesses the
        // one branch right.
        const uint32_t first = unit[i];
        const uint32_t second = i + 1 < size ? unit[i + 1] : 0;
        const uint32_t kind = m_startKind[first];
        const uint32_t candidate = (kind & ONE_UNIT) | ((kind >> 1) & Test(m_pairs, StartBit(first, second)));
        if (candidate == 0) [[likely]]
            continue;
        State state = m_startNext[first];
        for (size_t at = i;;) {
            const Outputs& own = m_own[state];
            for (uint32_t k = 0; k < own.count; ++k)
                found(m_ownList[own.first + k], qsizetype(at + 1));
            if (++at == size || unit[at] == 0)
                break;
            state = m_children.Find(state, unit[at]);
            if (state == START)
                break;
        }
    }
}

template <class Found>
void CKeywordAutomaton::RunAutomaton(const Classes& classes, Found& found) const
{
    State state = START;
    for (size_t i = 0; i < classes.size(); ++i) {
        const uint32_t unitClass = classes[i];
        if (unitClass == 0) {
            state = START;
            continue;
        }
        for (;;) {
            if (state == START) {
                state = m_startNext[unitClass];
                break;
            }
            const State next = m_deeper.Find(state, unitClass);
            if (next != START) {
                state = next;
                break;
            }
            if (m_complete) {
                state = m_startNext[unitClass];
                break;
            }
            state = m_fail[state];
        }
        const Outputs& all = m_all[state];
        for (uint32_t k = 0; k < all.count; ++k)
            found(m_allList[all.first + k], qsizetype(i + 1));
    }
}
