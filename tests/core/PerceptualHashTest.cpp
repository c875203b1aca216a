// The perceptual hash on the picture spam forumsim serves: the copies of its
// reference picture lie a few bits from it, ordinary photos about half the
// bits away, whatever their format.

#include <core/PerceptualHash.h>

#include <helper/ImageHelper.h>

#include <forumsim/PictureSpam.h>
#include <forumsim/Simulator.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

cv::Mat Decoded(const std::string& bytes)
{
    cv::Mat picture;
    EXPECT_TRUE(ReadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture));
    return picture;
}

forumsim::SimulatorOptions SmallForum()
{
    forumsim::SimulatorOptions options;
    options.forums = {{"图片吧", 1}};
    return options;
}

}  // namespace

TEST(PerceptualHash, CopiesOfThePictureLieCloseAndOtherPicturesFar)
{
    const forumsim::Simulator sim(SmallForum());
    const cv::Mat reference = Decoded(sim.ReferencePicture());
    const uint64_t hash = PerceptualHash(reference);

    EXPECT_EQ(HashDistance(hash, PerceptualHash(reference.clone())), 0);
    cv::Mat gray;
    cv::cvtColor(reference, gray, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(HashDistance(hash, PerceptualHash(gray)), 0) << "colour or gray, one hash";
    EXPECT_EQ(HashDistance(hash, ~hash), 64);
    const std::vector<uint64_t> hashes = ReferenceHashes(reference);
    ASSERT_EQ(hashes.size(), 5u);
    EXPECT_EQ(hashes.front(), hash);

    for (uint64_t id = 1; id <= 8; ++id) {
        for (const forumsim::PictureKind kind : forumsim::REPOSTED_REFERENCE_KINDS) {
            const int distance = HashDistance(hashes, PerceptualHash(Decoded(sim.Picture(kind, id))));
            EXPECT_LE(distance, 8) << forumsim::PictureKindName(kind) << " " << id;
        }
        for (const forumsim::PictureKind kind :
             {forumsim::PictureKind::Ordinary, forumsim::PictureKind::NearDuplicate, forumsim::PictureKind::SpamQRCode}) {
            const int distance = HashDistance(hashes, PerceptualHash(Decoded(sim.Picture(kind, id))));
            EXPECT_GE(distance, 16) << forumsim::PictureKindName(kind) << " " << id;
        }
    }

    // Near-duplicates of one photo are close to each other too: the hash
    // finds any re-posted picture, not only this one.
    const uint64_t first = PerceptualHash(Decoded(sim.Picture(forumsim::PictureKind::NearDuplicate, 8)));
    for (uint64_t id = 9; id <= 11; ++id)
        EXPECT_LE(HashDistance(first, PerceptualHash(Decoded(sim.Picture(forumsim::PictureKind::NearDuplicate, id)))), 8)
            << id;
}

TEST(PerceptualHash, PicturesItCannotHashGiveZero)
{
    EXPECT_EQ(PerceptualHash(cv::Mat()), 0u);
    EXPECT_EQ(PerceptualHash(cv::Mat(40, 40, CV_32FC3, cv::Scalar::all(0.5))), 0u);
    EXPECT_EQ(PerceptualHash(cv::Mat(40, 40, CV_8UC2, cv::Scalar::all(7))), 0u);
    // A flat picture has no frequencies to tell: every coefficient but the
    // first is 0, not above their median.
    const uint64_t flat = PerceptualHash(cv::Mat(40, 40, CV_8UC3, cv::Scalar::all(90)));
    EXPECT_EQ(flat, 1u);
}
