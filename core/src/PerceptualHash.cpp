// Our own DCT hash over OpenCV's core: Debian's img_hash lives in the
// contrib package, a large dependency for these few lines, and this way the
// hash of a stored rule cannot change with a library upgrade.

#include <core/PerceptualHash.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace {

constexpr int SIDE = 32;      // the picture is reduced to SIDE x SIDE gray
constexpr int LOW = 8;        // the LOW x LOW lowest frequencies make the hash
constexpr int CROP_PART = 20; // the reference's crops cut 1/CROP_PART off one edge

bool Hashable(const cv::Mat& picture)
{
    return !picture.empty() && picture.depth() == CV_8U &&
           (picture.channels() == 1 || picture.channels() == 3 || picture.channels() == 4);
}

}  // namespace

uint64_t PerceptualHash(const cv::Mat& picture)
{
    if (!Hashable(picture))
        return 0;
    cv::Mat gray;
    switch (picture.channels()) {
    case 1:
        gray = picture;
        break;
    case 3:
        cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
        break;
    case 4:
        cv::cvtColor(picture, gray, cv::COLOR_BGRA2GRAY);
        break;
    default:
        return 0;
    }
    // Area averaging: shrinking a large picture must not alias, or the same
    // picture at two sizes would reduce to two different ones.
    cv::Mat small;
    cv::resize(gray, small, cv::Size(SIDE, SIDE), 0, 0, cv::INTER_AREA);
    cv::Mat real;
    small.convertTo(real, CV_32F);
    cv::Mat frequencies;
    cv::dct(real, frequencies);

    std::array<float, LOW * LOW> low{};
    for (int y = 0; y < LOW; ++y)
        for (int x = 0; x < LOW; ++x)
            low[size_t(y * LOW + x)] = frequencies.at<float>(y, x);
    // The first coefficient is the mean brightness, far above the others:
    // the median is taken of the rest.
    std::array<float, LOW * LOW - 1> sorted{};
    std::copy(low.begin() + 1, low.end(), sorted.begin());
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float median = sorted[sorted.size() / 2];

    uint64_t hash = 0;
    for (size_t i = 0; i < low.size(); ++i)
        if (low[i] > median)
            hash |= uint64_t(1) << i;
    return hash;
}

std::vector<uint64_t> ReferenceHashes(const cv::Mat& picture)
{
    if (!Hashable(picture))
        return {};
    std::vector<uint64_t> hashes{PerceptualHash(picture)};
    const int dx = picture.cols / CROP_PART;
    const int dy = picture.rows / CROP_PART;
    const cv::Rect crops[] = {
        {dx, 0, picture.cols - dx, picture.rows},
        {0, 0, picture.cols - dx, picture.rows},
        {0, dy, picture.cols, picture.rows - dy},
        {0, 0, picture.cols, picture.rows - dy},
    };
    for (const cv::Rect& crop : crops)
        if (crop.width > 0 && crop.height > 0)
            hashes.push_back(PerceptualHash(picture(crop)));
    return hashes;
}

int HashDistance(const std::vector<uint64_t>& reference, uint64_t hash)
{
    int nearest = PERCEPTUAL_HASH_BITS + 1;
    for (const uint64_t candidate : reference)
        nearest = std::min(nearest, HashDistance(candidate, hash));
    return nearest;
}
