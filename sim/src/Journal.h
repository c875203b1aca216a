#pragma once
// The record of every request the service answered, bounded: the oldest
// entries go once the capacity is reached, the counts per endpoint stay.
// Credentials never enter it: the login is written as the user it names.

#include <forumsim/Records.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace forumsim {

class Journal {
public:
    explicit Journal(size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

    // Request numbers start at 1 and keep counting across resets.
    uint64_t NextSeq() { return m_seq.fetch_add(1) + 1; }
    void Add(JournalEntry entry);
    std::vector<JournalEntry> Since(uint64_t seq) const;
    std::map<std::string, uint64_t> Counts() const;
    void Reset();

private:
    mutable std::mutex m_mutex;
    std::deque<JournalEntry> m_entries;
    std::map<std::string, uint64_t> m_counts;
    size_t m_capacity;
    std::atomic<uint64_t> m_seq{0};
};

// A form or query text with the values of credential fields (BDUSS, STOKEN,
// passwords) replaced by "***".
std::string MaskCredentials(const std::string& fields);

}  // namespace forumsim
