#pragma once
// A 64-bit perceptual hash of a picture: the signs of its lowest spatial
// frequencies against their median. Re-encoding, scaling, a small crop or a
// watermark move few of them, so copies of one picture lie a few bits apart
// while unrelated pictures differ in about half of the 64.

#include <opencv2/core/mat.hpp>

#include <bit>
#include <cstdint>
#include <vector>

constexpr int PERCEPTUAL_HASH_BITS = 64;

// picture: 8-bit gray, BGR or BGRA. Empty or of another depth: 0, which the
// callers never ask for (they hash only pictures they could decode).
uint64_t PerceptualHash(const cv::Mat& picture);

// The number of bits in which two hashes differ, 0 to 64.
inline int HashDistance(uint64_t a, uint64_t b)
{
    return std::popcount(a ^ b);
}

// A reference picture's hashes: its own first, then those of the picture
// with 5 % cut off at each edge in turn. A crop shifts every frequency, so
// a copy cut at one edge lies as close to one of these as an uncut copy to
// the first. Empty when the picture cannot be hashed.
std::vector<uint64_t> ReferenceHashes(const cv::Mat& picture);

// The distance of a picture's hash to the nearest of a reference's hashes;
// PERCEPTUAL_HASH_BITS + 1 for a reference without hashes.
int HashDistance(const std::vector<uint64_t>& reference, uint64_t hash);
