#pragma once
// Finds every occurrence of many keywords in one pass over a text: an
// Aho–Corasick automaton over UTF-16 code units.
//
// The text is lower-cased on the way exactly as a case-insensitive plain
// keyword search lower-cases it (code point by code point with the simple
// mapping, so positions do not move), and the keywords must be given in that
// form. A case-insensitive keyword is then found exactly where the rule's own
// search finds it; for a case-sensitive keyword, given as its lower-cased
// form, "not found" is certain while "found" still has to be confirmed by the
// rule itself.

#include <QString>

#include <cstdint>
#include <vector>

class CKeywordAutomaton {
public:
    // Where a scan stands between two pieces of one text.
    using State = uint32_t;
    static constexpr State START = 0;

    CKeywordAutomaton() = default;
    // Keywords are numbered in the order given; each must be non-empty.
    // Equal keywords may be given; each keeps its own number.
    explicit CKeywordAutomaton(const std::vector<QString>& keywords);

    // Lower-cases text as the automaton reads it.
    static QString LowerCase(const QString& text);

    size_t KeywordCount() const { return m_keywordLength.size(); }
    int KeywordLength(uint32_t keyword) const { return m_keywordLength[keyword]; }

    // Reads size code units of one text, continuing from state; found(keyword,
    // end) is called for every occurrence, end being one past its last unit
    // counted from the start of the piece plus offset. A surrogate pair is
    // never split between two pieces.
    template <class Found>
    State Scan(const char16_t* text, qsizetype size, State state, qsizetype offset, Found&& found) const;

private:
    struct StateRecord {
        uint32_t firstOutput = 0;
        uint32_t outputCount = 0;
        // Only followed when the transitions are the trie's alone (see m_complete).
        State fail = START;
    };
    // One transition from a state other than the start state.
    struct Transition {
        State from = EMPTY;
        State target = START;
        uint32_t unitClass = 0;
    };
    static constexpr State EMPTY = 0xFFFFFFFFu;
    // Marks the halves of surrogate pairs in m_classOfUnit: read on the slow path.
    static constexpr uint16_t SURROGATE = 0xFFFF;

    void Build(const std::vector<std::vector<uint32_t>>& keywords);
    uint32_t SurrogateClass(char16_t unit) const { return m_classOfSurrogate[unit - 0xD800u]; }
    static uint32_t Slot(State from, uint32_t unitClass)
    {
        uint32_t hash = from * 0x9E3779B1u ^ unitClass * 0x85EBCA77u;
        return hash ^ (hash >> 15);
    }
    State Next(State state, uint32_t unitClass) const;
    State Step(State state, uint32_t unitClass, qsizetype end, auto& found) const;

    // Per code unit of the text: the class of its lower-case form, 0 when no
    // keyword holds that form. Classes are numbered from 1 in order of first
    // appearance in the keywords.
    std::vector<uint16_t> m_classOfUnit;
    // Per surrogate code unit (0xD800 …): its class as a unit of a keyword.
    std::vector<uint16_t> m_classOfSurrogate;
    // Per class: the state after reading it from the start state.
    std::vector<State> m_startNext;
    std::vector<StateRecord> m_states;
    // An open-addressing table of the other transitions. When m_complete it
    // holds every transition that leads deeper than one unit, so that a
    // class missing from it goes where it goes from the start state;
    // otherwise (a keyword set whose full table would be too large) it holds
    // the trie's edges and a miss follows the failure links.
    std::vector<Transition> m_transitions;
    uint32_t m_mask = 0;
    bool m_complete = true;
    // Keywords ending in each state, its failure chain's included.
    std::vector<uint32_t> m_outputs;
    std::vector<int> m_keywordLength;
};

inline CKeywordAutomaton::State CKeywordAutomaton::Next(State state, uint32_t unitClass) const
{
    for (;;) {
        if (state == START)
            return m_startNext[unitClass];
        for (uint32_t slot = Slot(state, unitClass) & m_mask;; slot = (slot + 1) & m_mask) {
            const Transition& transition = m_transitions[slot];
            if (transition.from == state && transition.unitClass == unitClass)
                return transition.target;
            if (transition.from == EMPTY)
                break;
        }
        if (m_complete)
            return m_startNext[unitClass];
        state = m_states[state].fail;
    }
}

inline CKeywordAutomaton::State CKeywordAutomaton::Step(State state, uint32_t unitClass, qsizetype end,
                                                        auto& found) const
{
    state = unitClass == 0 ? START : Next(state, unitClass);
    const StateRecord& record = m_states[state];
    for (uint32_t i = 0; i < record.outputCount; ++i)
        found(m_outputs[record.firstOutput + i], end);
    return state;
}

template <class Found>
CKeywordAutomaton::State CKeywordAutomaton::Scan(const char16_t* text, qsizetype size, State state,
                                                 qsizetype offset, Found&& found) const
{
    if (m_states.empty())
        return START;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        const uint32_t unitClass = m_classOfUnit[unit];
        if (unitClass != SURROGATE) [[likely]] {
            state = Step(state, unitClass, offset + i + 1, found);
            continue;
        }
        // A pair is lower-cased as one code point, and only when its lower
        // case is a pair again; a lone half stays as it is.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1])) {
            const char32_t codePoint = QChar::surrogateToUcs4(unit, text[i + 1]);
            char32_t lowered = QChar::toLower(codePoint);
            if (lowered == codePoint || !QChar::requiresSurrogates(lowered))
                lowered = codePoint;
            state = Step(state, SurrogateClass(QChar::highSurrogate(lowered)), offset + i + 1, found);
            state = Step(state, SurrogateClass(QChar::lowSurrogate(lowered)), offset + i + 2, found);
            ++i;
        } else {
            state = Step(state, SurrogateClass(unit), offset + i + 1, found);
        }
    }
    return state;
}
