/*
 * Turns a set of keywords into lookup tables and turns text into the small class numbers those
 * tables are indexed by. The constructor numbers the keywords' units, derives the per-unit class
 * tables from that numbering and hands the keywords, rewritten as classes, to BuildTrie. BuildTrie
 * fills the start tables and the trie, then calls BuildAutomaton only when a long keyword has
 * cleared m_followStarts, so that flag must be settled first. Classify must be used with the same
 * object that searches, since class numbers mean nothing outside their own set.
 */
#include "KeywordPrefilterAutomaton.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr size_t UNIT_COUNT = 0x10000;
constexpr char16_t FIRST_SURROGATE = 0xD800;
constexpr size_t SURROGATE_COUNT = 0x800;

// The lower case of a code unit that is not half of a pair, as the
// case-insensitive keyword search computes it: ASCII directly, CJK
// punctuation, kana and ideographs unchanged, everything else by the simple
// mapping unless that would leave the unit's plane.
char16_t LowerUnit(char16_t unit)
{
    // The cast back to char16_t wraps units below 'A' to large values, so one comparison tests
    // both ends: '0' gives 0xFFEF, which is not below 26.
    if (unit < 0x80)
        return char16_t(unit - u'A') < 26 ? char16_t(unit + (u'a' - u'A')) : unit;
    if (unit >= 0x3000 && unit < 0xA000)
        return unit;
    const char32_t lowered = QChar::toLower(char32_t(unit));
    return lowered != unit && !QChar::requiresSurrogates(lowered) ? char16_t(lowered) : unit;
}

bool IsSurrogate(char16_t unit)
{
    return unit >= FIRST_SURROGATE && unit < FIRST_SURROGATE + SURROGATE_COUNT;
}

// The lower case of a pair, as one code point: changed only when its lower
// case is a pair again.
char32_t LowerPair(char16_t high, char16_t low)
{
    const char32_t codePoint = QChar::surrogateToUcs4(high, low);
    const char32_t lowered = QChar::toLower(codePoint);
    return lowered != codePoint && QChar::requiresSurrogates(lowered) ? lowered : codePoint;
}

}  // namespace

QString CKeywordAutomaton::LowerCase(const QString& text)
{
    QString lower = text;
    // QString shares its buffer between copies; the non-const data() detaches this one, so writing
    // through the pointer leaves the caller's text alone.
    char16_t* const data = reinterpret_cast<char16_t*>(lower.data());
    const qsizetype size = lower.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if (!IsSurrogate(unit)) {
            data[i] = LowerUnit(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            // Both halves are rewritten together: D801 DC00 (U+10400) becomes D801 DC28 (U+10428).
            // A lone half matches neither branch and stays as it is.
            const char32_t lowered = LowerPair(unit, data[i + 1]);
            data[i] = QChar::highSurrogate(lowered);
            data[i + 1] = QChar::lowSurrogate(lowered);
            ++i;
        }
    }
    return lower;
}

CKeywordAutomaton::CKeywordAutomaton(const std::vector<QString>& keywords)
{
    // Classes number the distinct units of the keywords, so the trie's
    // alphabet is as small as the keywords allow.
    std::vector<uint32_t> classOfLowered(UNIT_COUNT, 0);
    uint32_t classCount = 0;
    std::vector<std::vector<uint32_t>> classWords;
    classWords.reserve(keywords.size());
    for (const QString& keyword : keywords) {
        // BuildTrie reads word[0] of each keyword, and an empty one would also end in the start
        // state.
        if (keyword.isEmpty())
            throw std::invalid_argument("empty keyword");
        std::vector<uint32_t>& word = classWords.emplace_back();
        word.reserve(size_t(keyword.size()));
        for (const QChar ch : keyword) {
            // The unit is looked up as given, without lowering. A keyword holding 'A' would get a
            // class that no text unit maps to, and would not be found.
            uint32_t& unitClass = classOfLowered[ch.unicode()];
            if (unitClass == 0) {
                // Classes stop at 0xFFFE, because 0xFFFF is the SURROGATE mark in the same 16-bit
                // table.
                if (classCount + 1 >= SURROGATE)
                    throw std::length_error("too many distinct code units in the keywords");
                unitClass = ++classCount;
            }
            word.push_back(unitClass);
        }
        m_keywordLength.push_back(int(keyword.size()));
        if (keyword.size() > LONGEST_FOLLOWED)
            m_followStarts = false;
    }

    m_classOfUnit.assign(UNIT_COUNT, 0);
    for (size_t unit = 0; unit < UNIT_COUNT; ++unit) {
        // Lowering happens once here, so Classify needs a single lookup for an ordinary unit. With
        // "ab" as the first keyword, 'a' and 'A' both get class 1 and 'b' and 'B' class 2.
        m_classOfUnit[unit] =
            IsSurrogate(char16_t(unit)) ? SURROGATE : uint16_t(classOfLowered[LowerUnit(char16_t(unit))]);
    }
    m_classOfSurrogate.assign(SURROGATE_COUNT, 0);
    for (size_t i = 0; i < SURROGATE_COUNT; ++i)
        m_classOfSurrogate[i] = uint16_t(classOfLowered[FIRST_SURROGATE + i]);
    // Index 0 stands for units outside the keywords, hence the extra entry; it keeps START and
    // NO_START because real classes begin at 1.
    m_startNext.assign(classCount + 1, START);
    m_startKind.assign(classCount + 1, NO_START);
    m_pairs.assign(0x10000 / 64, 0);

    BuildTrie(classWords);
}

void CKeywordAutomaton::Classify(const char16_t* text, qsizetype size, Classes& classes) const
{
    const size_t start = classes.size();
    classes.resize(start + size_t(size));
    uint16_t* const out = classes.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        const uint16_t unitClass = m_classOfUnit[unit];
        // Only surrogates need a look at the neighbouring unit, since the lower case of a half
        // depends on its partner. A high half at the end of size is taken as a lone one and keeps
        // its unlowered class.
        if (unitClass != SURROGATE) [[likely]] {
            out[i] = unitClass;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1])) {
            const char32_t lowered = LowerPair(unit, text[i + 1]);
            out[i] = SurrogateClass(QChar::highSurrogate(lowered));
            out[i + 1] = SurrogateClass(QChar::lowSurrogate(lowered));
            ++i;
        } else {
            out[i] = SurrogateClass(unit);
        }
    }
}

void CKeywordAutomaton::BuildTrie(const std::vector<std::vector<uint32_t>>& keywords)
{
    std::unordered_map<uint64_t, State> trie;
    std::vector<std::vector<uint32_t>> ending(1);
    std::vector<std::vector<Transitions::Edge>> children(1);
    for (uint32_t id = 0; id < keywords.size(); ++id) {
        const std::vector<uint32_t>& word = keywords[id];
        State state = START;
        for (const uint32_t unitClass : word) {
            // The next free state number is the current size of children, used only if the edge is
            // new. For "ab" then "ac", the first adds states 1 and 2; the second reuses 1 and adds
            // 3.
            const auto [at, added] = trie.try_emplace(uint64_t(state) << 32 | unitClass, State(children.size()));
            if (added) {
                children[state].push_back({unitClass, at->second});
                children.emplace_back();
                ending.emplace_back();
            }
            state = at->second;
        }
        // Equal keywords end in the same state, so the list keeps each of their numbers.
        ending[state].push_back(id);
        if (word.size() == 1) {
            m_startKind[word[0]] |= ONE_UNIT;
        } else {
            m_startKind[word[0]] |= LONGER;
            // Different pairs can share a bit, so a set bit only permits a start; following the
            // trie decides.
            Set(m_pairs, StartBit(word[0], word[1]));
        }
    }
    // A table slot has 24 bits for a state, so the highest usable number is one below MAX_STATES.
    if (children.size() > Transitions::MAX_STATES)
        throw std::length_error("too many keyword states");
    for (const Transitions::Edge& edge : children[START])
        m_startNext[edge.unitClass] = edge.target;

    m_own.resize(children.size());
    for (State state = 0; state < children.size(); ++state) {
        m_own[state] = Outputs{uint32_t(m_ownList.size()), uint32_t(ending[state].size())};
        m_ownList.insert(m_ownList.end(), ending[state].begin(), ending[state].end());
    }
    std::vector<std::vector<Transitions::Edge>> deeper = children;
    // Edges leaving the start state are read from m_startNext by plain indexing and need no place
    // in the hash table.
    deeper[START].clear();
    m_children.Build(deeper);

    if (!m_followStarts)
        BuildAutomaton(children, ending);
}

void CKeywordAutomaton::BuildAutomaton(const std::vector<std::vector<Transitions::Edge>>& children,
                                       const std::vector<std::vector<uint32_t>>& ending)
{
    using Edge = Transitions::Edge;
    const size_t stateCount = children.size();

    // Failure links and outputs, breadth first so that a state's failure
    // target (always shallower) is complete before the state itself.
    std::vector<State> order(children[START].size());
    std::transform(children[START].begin(), children[START].end(), order.begin(),
                   [](const Edge& edge) { return edge.target; });
    m_fail.assign(stateCount, START);
    // The list grows while it is walked, so it is indexed rather than iterated. States one unit
    // deep are already in it and keep START as their failure target.
    for (size_t next = 0; next < order.size(); ++next) {
        const State state = order[next];
        for (const Edge& edge : children[state]) {
            State candidate = m_fail[state];
            State target = START;
            for (;;) {
                // Looks for the longest proper suffix that is also in the trie. With "abc" and
                // "bc", state "ab" fails to "b", which has an edge on 'c', so "abc" fails to "bc".
                target = candidate == START ? m_startNext[edge.unitClass] : m_children.Find(candidate, edge.unitClass);
                if (target != START || candidate == START)
                    break;
                candidate = m_fail[candidate];
            }
            m_fail[edge.target] = target;
            order.push_back(edge.target);
        }
    }
    std::vector<std::vector<uint32_t>> outputs(stateCount);
    for (const State state : order) {
        outputs[state] = ending[state];
        // One step is enough: the failure target comes earlier in order and already holds the
        // outputs of its whole chain.
        const std::vector<uint32_t>& inherited = outputs[m_fail[state]];
        outputs[state].insert(outputs[state].end(), inherited.begin(), inherited.end());
    }
    m_all.resize(stateCount);
    for (State state = 0; state < stateCount; ++state) {
        m_all[state] = Outputs{uint32_t(m_allList.size()), uint32_t(outputs[state].size())};
        m_allList.insert(m_allList.end(), outputs[state].begin(), outputs[state].end());
    }

    // A state's complete table holds its own edges and those of its failure
    // target that it does not override; the start state's are m_startNext.
    // Sets whose complete tables would grow far beyond the trie keep the
    // trie's edges and follow failure links.
    size_t trieEdges = 0;
    for (const auto& list : children)
        trieEdges += list.size();
    // Up to 131072 trie edges the fixed floor of 1048576 applies; beyond that, eight times the
    // trie.
    const size_t limit = std::max<size_t>(8 * trieEdges, size_t(1) << 20);
    const auto byClass = [](const Edge& a, const Edge& b) { return a.unitClass < b.unitClass; };
    std::vector<std::vector<Edge>> complete(stateCount);
    size_t total = 0;
    for (const State state : order) {
        std::vector<Edge>& edges = complete[state];
        edges = children[state];
        std::sort(edges.begin(), edges.end(), byClass);
        if (m_fail[state] != START) {
            const std::vector<Edge>& inherited = complete[m_fail[state]];
            std::vector<Edge> merged;
            merged.reserve(edges.size() + inherited.size());
            // For equal classes set_union keeps the element of the first range, so a state's own,
            // deeper edge wins over the inherited one. Both ranges must be sorted by class.
            std::set_union(edges.begin(), edges.end(), inherited.begin(), inherited.end(), std::back_inserter(merged),
                           byClass);
            edges = std::move(merged);
        }
        total += edges.size();
        if (total > limit) {
            m_complete = false;
            break;
        }
    }
    if (m_complete) {
        m_deeper.Build(complete);
    } else {
        std::vector<std::vector<Edge>> deeper = children;
        deeper[START].clear();
        m_deeper.Build(deeper);
    }
}

void CKeywordAutomaton::Transitions::Build(const std::vector<std::vector<Edge>>& edges)
{
    size_t total = 0;
    for (const auto& list : edges)
        total += list.size();
    size_t slotCount = 16;
    // The table stays at most half full, so probing in Find always meets an empty slot and ends.
    // 100 edges get 256 slots; the power of two lets the mask replace a remainder.
    while (slotCount < 2 * total)
        slotCount *= 2;
    m_slots.assign(slotCount, 0);
    m_mask = uint32_t(slotCount - 1);
    for (State from = 0; from < edges.size(); ++from) {
        for (const Edge& edge : edges[from]) {
            uint32_t slot = Slot(from, edge.unitClass) & m_mask;
            while (m_slots[slot] != 0)
                slot = (slot + 1) & m_mask;
            // Key leaves the low 24 bits clear for the target. No edge leads to state 0, so a
            // filled slot is never mistaken for an empty one.
            m_slots[slot] = Key(from, edge.unitClass) | edge.target;
        }
    }
}
