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
    struct Edge {
        uint32_t unitClass;
        State target;
    };
    struct StateRecord {
        uint32_t firstEdge = 0;
        uint32_t edgeCount = 0;
        uint32_t firstOutput = 0;
        uint32_t outputCount = 0;
        // Only used when the edges are the trie's alone (see m_complete).
        State fail = START;
    };
    // Class of a code unit that is half of a surrogate pair: read on the slow path.
    static constexpr uint32_t SURROGATE = 0xFFFFFFFFu;

    void Build(const std::vector<std::vector<uint32_t>>& keywords);
    uint32_t ClassOf(char16_t lowered) const;
    State Next(State state, uint32_t unitClass) const;
    State Step(State state, uint32_t unitClass, qsizetype end, auto& found) const;

    // Per code unit of the text: the class of its lower-case form, 0 when no
    // keyword holds that form.
    std::vector<uint32_t> m_classOfUnit;
    // Per class: the state after reading it from the start state.
    std::vector<State> m_startNext;
    std::vector<StateRecord> m_states;
    // Per state, sorted by class. When m_complete, the edges of a state are
    // every transition that leads deeper than one unit, so that any class
    // missing from them goes where it goes from the start state; otherwise
    // (a keyword set whose full table would be too large) they are the
    // trie's edges and a miss follows the failure links.
    std::vector<Edge> m_edges;
    bool m_complete = true;
    // Keywords ending in each state, its failure chain's included.
    std::vector<uint32_t> m_outputs;
    std::vector<int> m_keywordLength;
};

inline uint32_t CKeywordAutomaton::ClassOf(char16_t lowered) const
{
    return m_classOfUnit[lowered];
}

inline CKeywordAutomaton::State CKeywordAutomaton::Next(State state, uint32_t unitClass) const
{
    for (;;) {
        if (state == START)
            return m_startNext[unitClass];
        const StateRecord& record = m_states[state];
        const Edge* edge = m_edges.data() + record.firstEdge;
        const Edge* const end = edge + record.edgeCount;
        for (; edge != end && edge->unitClass < unitClass; ++edge) {
        }
        if (edge != end && edge->unitClass == unitClass)
            return edge->target;
        if (m_complete)
            return m_startNext[unitClass];
        state = record.fail;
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
            state = Step(state, ClassOf(QChar::highSurrogate(lowered)), offset + i + 1, found);
            state = Step(state, ClassOf(QChar::lowSurrogate(lowered)), offset + i + 2, found);
            ++i;
        } else {
            state = Step(state, ClassOf(unit), offset + i + 1, found);
        }
    }
    return state;
}
