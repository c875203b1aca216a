/*
 * Keeps a bounded log of requests ordered by number, with totals per endpoint, and masks
 * credentials in field text. Add maintains the order that the binary search in Since relies on.
 * One mutex guards log and totals, and readers get copies.
 */
#include "Journal.h"

#include "Encoding.h"

#include <algorithm>
#include <cctype>

namespace forumsim {

void Journal::Add(JournalEntry entry) {
    std::lock_guard lock(m_mutex);
    ++m_counts[entry.endpoint];
    // Entries arrive nearly in order; keep the deque sorted by number so
    // that readers can ask for everything after a number.
    auto pos = m_entries.end();
    // Searching from the back is short for nearly ordered input: 6 arriving after 5 and 7 moves
    // one step.
    while (pos != m_entries.begin() && std::prev(pos)->seq > entry.seq)
        --pos;
    m_entries.insert(pos, std::move(entry));
    // Trimming follows the insertion, so a late entry with the lowest number in a full log is
    // itself dropped.
    while (m_entries.size() > m_capacity)
        m_entries.pop_front();
}

std::vector<JournalEntry> Journal::Since(uint64_t seq) const {
    std::lock_guard lock(m_mutex);
    // The entry numbered seq is left out; Since(0) returns everything held.
    auto first = std::upper_bound(m_entries.begin(), m_entries.end(), seq,
                                  [](uint64_t s, const JournalEntry& e) { return s < e.seq; });
    return {first, m_entries.end()};
}

std::map<std::string, uint64_t> Journal::Counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

void Journal::Reset() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_counts.clear();
}

std::string MaskCredentials(const std::string& fields) {
    static const char* const SECRET[] = {"bduss", "stoken", "password", "passwd", "ptoken"};
    std::string out;
    size_t pos = 0;
    // With <= a trailing "&" yields one last empty pair, and pos = amp + 1 then passes the end.
    while (pos <= fields.size()) {
        size_t amp = fields.find('&', pos);
        if (amp == std::string::npos)
            amp = fields.size();
        std::string pair = fields.substr(pos, amp - pos);
        size_t eq = pair.find('=');
        // Decoding and lowercasing serve the comparison only: "%42DUSS=x" is recognised and
        // written as "%42DUSS=***".
        std::string name = PercentDecode(pair.substr(0, eq), true);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        bool secret = eq != std::string::npos &&
                      std::any_of(std::begin(SECRET), std::end(SECRET), [&](const char* s) { return name == s; });
        out += secret ? pair.substr(0, eq) + "=***" : pair;
        if (amp < fields.size())
            out += '&';
        pos = amp + 1;
    }
    return out;
}

}  // namespace forumsim
