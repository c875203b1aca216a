// GIF pictures through ReadImage. The GIFs are written with giflib (through
// the forum simulator, which serves them), so that every path of the
// decoder meets a real file: exact palettes, quantised photos, interlaced
// rows and animations. What no encoder writes (declared sizes past the
// limits, frames larger than their screen, transparency) is written here
// byte by byte and handed to the decoder itself, past ReadImage's check of
// the declared size.

#include "GifDecoder.h"

#include <helper/ImageHelper.h>

#include <forumsim/GifFile.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdint>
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

// A GIF89a written field by field. Its pixel data is LZW with a clear code
// before every pixel, so that every code keeps the first code width and the
// stream needs no code table.
class GifBytes {
public:
    // The logical screen with a global palette of RGB colours (padded to a
    // power of two, at least four entries).
    GifBytes(int width, int height, const std::vector<cv::Vec3b>& rgb)
    {
        m_bytes = "GIF89a";
        Word(width);
        Word(height);
        while ((1 << m_bits) < int(rgb.size()))
            ++m_bits;
        Byte(0x80 | 0x70 | (m_bits - 1));  // global palette, 8-bit colour resolution
        Byte(0);                           // background colour
        Byte(0);                           // no aspect ratio
        for (int i = 0; i < (1 << m_bits); ++i) {
            const cv::Vec3b colour = i < int(rgb.size()) ? rgb[size_t(i)] : cv::Vec3b();
            for (int channel = 0; channel < 3; ++channel)
                Byte(colour[channel]);
        }
    }

    // A graphic control extension for the next frame: its transparent
    // colour index, with the flag that makes it count set or clear.
    GifBytes& Control(int transparentIndex, bool flagged)
    {
        Byte(0x21);
        Byte(0xF9);
        Byte(4);
        Byte(flagged ? 0x01 : 0x00);
        Word(0);  // delay
        Byte(transparentIndex);
        Byte(0);
        return *this;
    }

    // A frame; `indices` are its pixels in the order they are stored (the
    // rows of an interlaced frame in pass order). Without pixels only the
    // descriptor and an empty data stream are written.
    GifBytes& Frame(int left, int top, int width, int height, const std::vector<int>& indices, bool interlaced = false)
    {
        Byte(0x2C);
        Word(left);
        Word(top);
        Word(width);
        Word(height);
        Byte(interlaced ? 0x40 : 0x00);
        const int minimum = m_bits < 2 ? 2 : m_bits;
        Byte(minimum);
        const int clear = 1 << minimum;
        std::vector<int> codes;
        for (int index : indices) {
            codes.push_back(clear);
            codes.push_back(index);
        }
        if (!codes.empty())
            codes.push_back(clear + 1);  // end of information
        SubBlocks(Packed(codes, minimum + 1));
        return *this;
    }

    std::string End()
    {
        Byte(0x3B);
        return m_bytes;
    }

private:
    void Byte(int value) { m_bytes += char(uint8_t(value)); }
    void Word(int value)
    {
        Byte(value & 0xFF);
        Byte((value >> 8) & 0xFF);
    }
    // Codes of `width` bits, least significant bit first.
    static std::string Packed(const std::vector<int>& codes, int width)
    {
        std::string packed;
        uint32_t pending = 0;
        int bits = 0;
        for (int code : codes) {
            pending |= uint32_t(code) << bits;
            bits += width;
            for (; bits >= 8; bits -= 8, pending >>= 8)
                packed += char(uint8_t(pending & 0xFF));
        }
        if (bits > 0)
            packed += char(uint8_t(pending & 0xFF));
        return packed;
    }
    void SubBlocks(const std::string& data)
    {
        for (size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            Byte(int(block.size()));
            m_bytes += block;
        }
        Byte(0);
    }

    std::string m_bytes;
    int m_bits = 1;
};

// Every pixel of a frame of the given size, of colour index `index`.
std::vector<int> Filled(int width, int height, int index)
{
    return std::vector<int>(size_t(width) * size_t(height), index);
}

bool DecodeGifBytes(const std::string& gif, int64_t maxPixels, cv::Mat& img)
{
    return DecodeGif(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), maxPixels, img);
}

const cv::Vec3b RED_RGB(255, 0, 0);
const cv::Vec3b GREEN_RGB(0, 255, 0);
const cv::Vec3b BLUE_RGB(0, 0, 255);
const cv::Vec3b BLACK_RGB(0, 0, 0);
const cv::Vec3b WHITE_BGR(255, 255, 255);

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

// The decoder's own limits, for pictures whose declared size passed: the
// logical screen, and any one frame, which may be larger than its screen.
TEST(GifDecode, TheScreenAndEveryFrameAreHeldToThePixelLimit)
{
    const std::vector<cv::Vec3b> palette{RED_RGB, GREEN_RGB, BLUE_RGB, BLACK_RGB};
    const struct {
        const char* name;
        cv::Size screen;
        cv::Rect frame;  // all of it blue, every pixel written
        int64_t maxPixels;
        bool decodes;
    } cases[] = {
        // A small frame: only the screen's size counts.
        {"a screen at the limit", {20, 10}, {0, 0, 2, 2}, 200, true},
        {"a screen one pixel past it", {20, 10}, {0, 0, 2, 2}, 199, false},
        // The frame is whole and readable: only its size refuses it.
        {"a frame past the limit on a small screen", {4, 4}, {0, 0, 20, 10}, 100, false},
        {"a frame at the limit on a small screen", {4, 4}, {0, 0, 10, 10}, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gif = GifBytes(c.screen.width, c.screen.height, palette)
                                    .Frame(c.frame.x, c.frame.y, c.frame.width, c.frame.height,
                                           Filled(c.frame.width, c.frame.height, 2))
                                    .End();
        cv::Mat img(2, 2, CV_8UC3);
        ASSERT_EQ(DecodeGifBytes(gif, c.maxPixels, img), c.decodes);
        if (!c.decodes) {
            EXPECT_TRUE(img.empty());
            continue;
        }
        // The screen's size, whatever the frame's: blue (B, G, R) where the
        // frame lies, white elsewhere.
        ASSERT_EQ(img.type(), CV_8UC3);
        ASSERT_EQ(img.size(), c.screen);
        for (int y = 0; y < img.rows; ++y)
            for (int x = 0; x < img.cols; ++x)
                EXPECT_EQ(img.at<cv::Vec3b>(y, x), c.frame.contains({x, y}) ? cv::Vec3b(255, 0, 0) : WHITE_BGR)
                    << x << "," << y;
    }

    // Refused from its descriptor, before any of its pixels is read.
    const std::string declared = GifBytes(4, 4, palette).Frame(0, 0, 1000, 1000, {}).End();
    cv::Mat img(2, 2, CV_8UC3);
    EXPECT_FALSE(DecodeGifBytes(declared, 100, img));
    EXPECT_TRUE(img.empty());
}

// Pixel by pixel: what the frame leaves out and what its transparent index
// marks is white; a transparent index whose flag is clear is a colour like
// any other; the rows of an interlaced frame go where its passes put them.
TEST(GifDecode, HandWrittenFramesArePaintedWithTransparencyOffsetsAndInterlacing)
{
    const std::vector<cv::Vec3b> palette{RED_RGB, GREEN_RGB, BLUE_RGB, BLACK_RGB};
    // 16 grey levels, index i as i * 16.
    std::vector<cv::Vec3b> greys;
    for (int i = 0; i < 16; ++i)
        greys.emplace_back(uchar(i * 16), uchar(i * 16), uchar(i * 16));
    const std::vector<int> pixels{0, 1, 2, 3, 1, 1, 0, 2};
    const int W = -1;  // white: nothing painted
    const struct {
        const char* name;
        std::string gif;
        std::vector<cv::Vec3b> palette;
        int width;
        std::vector<int> expected;  // palette indices row by row, W for white
    } cases[] = {
        {"no transparency", GifBytes(4, 2, palette).Frame(0, 0, 4, 2, pixels).End(), palette, 4,
         {0, 1, 2, 3, 1, 1, 0, 2}},
        {"index 1 transparent", GifBytes(4, 2, palette).Control(1, true).Frame(0, 0, 4, 2, pixels).End(), palette, 4,
         {0, W, 2, 3, W, W, 0, 2}},
        {"index 1 named without its flag", GifBytes(4, 2, palette).Control(1, false).Frame(0, 0, 4, 2, pixels).End(),
         palette, 4, {0, 1, 2, 3, 1, 1, 0, 2}},
        // Rows 1 and 2 of a 3-row screen, columns 1 to 3 of 4 (the frame's
        // last column falls off the screen).
        {"a frame at an offset, cut by the screen's edge",
         GifBytes(4, 3, palette).Control(3, true).Frame(1, 1, 4, 2, pixels).End(), palette, 4,
         {W, W, W, W, W, 0, 1, 2, W, 1, 1, 0}},
        // Stored in pass order: rows 0 and 8, then 4, then 2 and 6, then the
        // odd rows; each row's index is its number.
        {"interlaced rows",
         GifBytes(1, 10, greys).Frame(0, 0, 1, 10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}, true).End(), greys, 1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat img;
        ASSERT_TRUE(DecodeGifBytes(c.gif, 1000, img));
        ASSERT_EQ(img.type(), CV_8UC3);
        ASSERT_EQ(img.cols, c.width);
        ASSERT_EQ(size_t(img.cols) * size_t(img.rows), c.expected.size());
        for (int y = 0; y < img.rows; ++y) {
            for (int x = 0; x < img.cols; ++x) {
                const int index = c.expected[size_t(y * img.cols + x)];
                if (index == W) {
                    EXPECT_EQ(img.at<cv::Vec3b>(y, x), WHITE_BGR) << x << "," << y;
                    continue;
                }
                const cv::Vec3b rgb = c.palette[size_t(index)];
                EXPECT_EQ(img.at<cv::Vec3b>(y, x), cv::Vec3b(rgb[2], rgb[1], rgb[0])) << x << "," << y;
            }
        }
    }
}
