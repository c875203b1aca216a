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

uint64_t EdgeKey(uint32_t state, uint32_t unitClass)
{
    return (uint64_t(state) << 32) | unitClass;
}

}  // namespace

QString CKeywordAutomaton::LowerCase(const QString& text)
{
    QString lower = text;
    char16_t* const data = reinterpret_cast<char16_t*>(lower.data());
    const qsizetype size = lower.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if (!IsSurrogate(unit)) {
            data[i] = LowerUnit(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t codePoint = QChar::surrogateToUcs4(unit, data[i + 1]);
            const char32_t lowered = QChar::toLower(codePoint);
            if (lowered != codePoint && QChar::requiresSurrogates(lowered)) {
                data[i] = QChar::highSurrogate(lowered);
                data[i + 1] = QChar::lowSurrogate(lowered);
            }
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
        if (keyword.isEmpty())
            throw std::invalid_argument("empty keyword");
        std::vector<uint32_t>& word = classWords.emplace_back();
        word.reserve(size_t(keyword.size()));
        for (const QChar ch : keyword) {
            uint32_t& unitClass = classOfLowered[ch.unicode()];
            if (unitClass == 0) {
                if (classCount + 1 >= SURROGATE)
                    throw std::length_error("too many distinct code units in the keywords");
                unitClass = ++classCount;
            }
            word.push_back(unitClass);
        }
        m_keywordLength.push_back(int(keyword.size()));
    }

    m_classOfUnit.assign(UNIT_COUNT, 0);
    for (size_t unit = 0; unit < UNIT_COUNT; ++unit) {
        m_classOfUnit[unit] =
            IsSurrogate(char16_t(unit)) ? SURROGATE : uint16_t(classOfLowered[LowerUnit(char16_t(unit))]);
    }
    m_classOfSurrogate.assign(SURROGATE_COUNT, 0);
    for (size_t i = 0; i < SURROGATE_COUNT; ++i)
        m_classOfSurrogate[i] = uint16_t(classOfLowered[FIRST_SURROGATE + i]);
    m_startNext.assign(classCount + 1, START);

    Build(classWords);
}

namespace {

struct Edge {
    uint32_t unitClass;
    CKeywordAutomaton::State target;
};

}  // namespace

void CKeywordAutomaton::Build(const std::vector<std::vector<uint32_t>>& keywords)
{
    // The trie.
    std::unordered_map<uint64_t, State> trie;
    std::vector<std::vector<uint32_t>> ending(1);
    std::vector<std::vector<Edge>> children(1);
    for (uint32_t id = 0; id < keywords.size(); ++id) {
        State state = START;
        for (const uint32_t unitClass : keywords[id]) {
            const auto [at, added] = trie.try_emplace(EdgeKey(state, unitClass), State(children.size()));
            if (added) {
                children[state].push_back({unitClass, at->second});
                children.emplace_back();
                ending.emplace_back();
            }
            state = at->second;
        }
        ending[state].push_back(id);
    }
    const size_t stateCount = children.size();
    const auto child = [&trie](State state, uint32_t unitClass) -> State {
        const auto at = trie.find(EdgeKey(state, unitClass));
        return at != trie.end() ? at->second : START;
    };

    // Failure links and outputs, breadth first so that a state's failure
    // target (always shallower) is complete before the state itself.
    std::vector<State> order;
    order.reserve(stateCount);
    std::vector<State> fail(stateCount, START);
    for (const Edge& edge : children[START]) {
        m_startNext[edge.unitClass] = edge.target;
        order.push_back(edge.target);
    }
    for (size_t next = 0; next < order.size(); ++next) {
        const State state = order[next];
        for (const Edge& edge : children[state]) {
            State candidate = fail[state];
            State target = START;
            for (;;) {
                target = child(candidate, edge.unitClass);
                if (target != START || candidate == START)
                    break;
                candidate = fail[candidate];
            }
            fail[edge.target] = target;
            order.push_back(edge.target);
        }
    }

    m_states.assign(stateCount, StateRecord{});
    std::vector<std::vector<uint32_t>> outputs(stateCount);
    for (const State state : order) {
        outputs[state] = ending[state];
        const std::vector<uint32_t>& inherited = outputs[fail[state]];
        outputs[state].insert(outputs[state].end(), inherited.begin(), inherited.end());
    }
    for (State state = 0; state < stateCount; ++state) {
        m_states[state].firstOutput = uint32_t(m_outputs.size());
        m_states[state].outputCount = uint32_t(outputs[state].size());
        m_outputs.insert(m_outputs.end(), outputs[state].begin(), outputs[state].end());
        m_states[state].fail = fail[state];
    }

    // The transitions. A state's complete table holds its own edges and
    // those of its failure target that it does not override; the start
    // state's are m_startNext. Keyword sets whose complete tables would grow
    // far beyond the trie keep the trie's edges and follow failure links.
    size_t trieEdges = 0;
    for (const auto& list : children)
        trieEdges += list.size();
    const size_t limit = std::max<size_t>(8 * trieEdges, size_t(1) << 20);
    const auto byClass = [](const Edge& a, const Edge& b) { return a.unitClass < b.unitClass; };
    std::vector<std::vector<Edge>> complete(stateCount);
    size_t total = 0;
    for (const State state : order) {
        std::vector<Edge>& edges = complete[state];
        edges = children[state];
        std::sort(edges.begin(), edges.end(), byClass);
        if (fail[state] != START) {
            const std::vector<Edge>& inherited = complete[fail[state]];
            std::vector<Edge> merged;
            merged.reserve(edges.size() + inherited.size());
            std::set_union(edges.begin(), edges.end(), inherited.begin(), inherited.end(), std::back_inserter(merged),
                           byClass);
            edges = std::move(merged);
        }
        total += edges.size();
        if (total > limit) {
            m_complete = false;
            total = trieEdges;
            break;
        }
    }

    size_t slotCount = 16;
    while (slotCount < 4 * total)
        slotCount *= 2;
    m_transitions.assign(slotCount, Transition{});
    m_mask = uint32_t(slotCount - 1);
    for (State state = 1; state < stateCount; ++state) {
        for (const Edge& edge : m_complete ? complete[state] : children[state]) {
            uint32_t slot = Slot(state, edge.unitClass) & m_mask;
            while (m_transitions[slot].from != EMPTY)
                slot = (slot + 1) & m_mask;
            m_transitions[slot] = Transition{state, edge.target, edge.unitClass};
        }
    }
}
