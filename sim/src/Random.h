#pragma once
// Deterministic randomness: the same seed gives the same forum on every
// machine, so the generator and its helpers are our own (the standard
// distributions differ between libraries).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace forumsim {

// SplitMix64 finaliser: a well-mixed 64-bit hash of one value.
constexpr uint64_t Mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

constexpr uint64_t Hash64(uint64_t a, uint64_t b) { return Mix64(a ^ Mix64(b)); }
constexpr uint64_t Hash64(uint64_t a, uint64_t b, uint64_t c) { return Hash64(Hash64(a, b), c); }

constexpr uint64_t Fnv1a64(std::string_view s) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    return h;
}

// A fraction in [0, 1) from a hash.
constexpr double UnitFromHash(uint64_t h) { return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0); }

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}

    uint64_t Next() {
        m_state += 0x9E3779B97F4A7C15ULL;
        uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0).
    uint64_t Below(uint64_t n) { return Next() % n; }
    // lo .. hi inclusive.
    int64_t Between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo + 1))); }
    double Unit() { return UnitFromHash(Next()); }
    bool Chance(double p) { return Unit() < p; }

    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) { return items[Below(N)]; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) { return items[Below(items.size())]; }

private:
    uint64_t m_state;
};

}  // namespace forumsim
