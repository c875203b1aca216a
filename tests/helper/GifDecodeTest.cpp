// GIF pictures through ReadImage. The GIFs are written with giflib (through
// the forum simulator, which serves them), so that every path of the
// decoder meets a real file: exact palettes, quantised photos, interlaced
// rows and animations.

#include <helper/ImageHelper.h>

#include <forumsim/GifFile.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Png(const cv::Mat& picture)
{
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".png", picture, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Few colours, every row different: a row put in the wrong place shows.
cv::Mat Stripes(int width, int height, int shift)
{
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(20 * ((y + shift) % 12)), uchar(x < width / 2 ? 250 : 40),
                                                    uchar(10 * ((x / 7 + shift) % 20)));
    return picture;
}

cv::Mat Decode(const std::string& gif)
{
    cv::Mat img(2, 2, CV_8UC3);
    EXPECT_TRUE(ReadImage(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), img));
    return img;
}

double MeanDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return cv::mean(difference)[0];
}

}  // namespace

TEST(GifDecode, PalettePicturesComeBackPixelForPixel)
{
    const cv::Mat first = Stripes(61, 37, 0);
    const cv::Mat second = Stripes(61, 37, 5);
    const struct {
        const char* name;
        std::vector<std::string> frames;
        bool interlaced;
    } cases[] = {
        {"one frame", {Png(first)}, false},
        {"interlaced rows", {Png(first)}, true},
        {"an animation shows its first frame", {Png(first), Png(second)}, false},
        {"an interlaced animation", {Png(first), Png(second)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gif = forumsim::EncodeGif(c.frames, c.interlaced);
        ASSERT_EQ(gif.substr(0, 4), "GIF8");
        const cv::Mat img = Decode(gif);
        ASSERT_EQ(img.type(), CV_8UC3);
        ASSERT_EQ(img.size(), first.size());
        EXPECT_EQ(cv::norm(img, first, cv::NORM_INF), 0.0);
    }
}

TEST(GifDecode, APhotoIsQuantisedCloseToItself)
{
    cv::Mat photo(120, 160, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            photo.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 255 / 159), uchar(y * 255 / 119), uchar((x + y) % 256));
    cv::circle(photo, {80, 60}, 30, cv::Scalar(10, 200, 30), cv::FILLED);
    const cv::Mat img = Decode(forumsim::EncodeGif({Png(photo)}));
    ASSERT_EQ(img.size(), photo.size());
    EXPECT_LT(MeanDifference(img, photo), 8.0);
    EXPECT_GT(MeanDifference(img, cv::Mat(photo.size(), CV_8UC3, cv::Scalar(255, 255, 255))), 50.0)
        << "the frame was painted, not left blank";
}

TEST(GifDecode, BrokenAndOversizedGifsAreRefused)
{
    const std::string gif = forumsim::EncodeGif({Png(Stripes(40, 30, 1))});
    std::string huge = gif;
    // Logical screen 20000 x 20000 (little-endian at bytes 6 to 9).
    huge[6] = char(0x20), huge[7] = char(0x4E), huge[8] = char(0x20), huge[9] = char(0x4E);
    const std::string cases[] = {
        gif.substr(0, gif.size() / 2),  // cut off inside the frame
        gif.substr(0, 13),              // a header and no frame
        huge,
        std::string("GIF89a") + std::string(20, '\xFF'),
    };
    for (const std::string& bytes : cases) {
        cv::Mat img(2, 2, CV_8UC3);
        EXPECT_FALSE(ReadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img)) << bytes.size();
        EXPECT_TRUE(img.empty());
    }
}
