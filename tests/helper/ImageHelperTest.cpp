/*
 * Checks how encoded pictures are turned into BGR matrices and how a picture address becomes a
 * cache file name. The decoding tests build their input in memory: a small matrix goes through
 * OpenCV's encoder, the bytes are sometimes cut short or patched, and ReadImage has to decode or
 * refuse them. A successful read must give 8-bit pixels in three channels, and a refused one must
 * leave the output matrix empty, even if it held a picture before. The tests share no state, so
 * they can run in any order.
 */
#include <helper/ImageHelper.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace {

// A 4x3 picture whose every pixel differs, so a swapped axis or channel shows.
cv::Mat Sample()
{
    cv::Mat img(3, 4, CV_8UC3);
    for (int y = 0; y < img.rows; ++y) {
        for (int x = 0; x < img.cols; ++x) {
            // The first channel grows with the column, the second with the row, and the third
            // falls with both. The last pixel, x = 3 and y = 2, is (120, 160, 150), so no value
            // leaves the range of a byte.
            img.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(40 * x), uchar(80 * y), uchar(200 - 10 * (x + y)));
        }
    }
    return img;
}

std::vector<uchar> Encode(const std::string& ext, const cv::Mat& img, const std::vector<int>& params = {})
{
    std::vector<uchar> bytes;
    // A failed encoding marks the test as failed but does not stop it; the caller goes on with
    // whatever bytes there are.
    EXPECT_TRUE(cv::imencode(ext, img, bytes, params)) << ext;
    return bytes;
}

bool Decode(const std::vector<uchar>& bytes, cv::Mat& img)
{
    return ReadImage(bytes.data(), bytes.size(), img);
}

void PutBE16(std::vector<uchar>& bytes, size_t at, uint32_t value)
{
    // The high byte goes first, so 20000 = 0x4E20 is written as 4E 20. Bits above the lower 16 are
    // dropped by the casts, which PutBE32 relies on. Both bytes must already exist, since nothing
    // is appended.
    bytes[at] = uchar(value >> 8);
    bytes[at + 1] = uchar(value);
}

void PutBE32(std::vector<uchar>& bytes, size_t at, uint32_t value)
{
    PutBE16(bytes, at, value >> 16);
    PutBE16(bytes, at + 2, value);
}

TEST(ReadImage, DecodesEveryForumFormatAsBgr)
{
    const cv::Mat sample = Sample();
    const struct {
        const char* ext;
        std::vector<int> params;
        int tolerance;   // lossy formats only come close
    } formats[] = {
        {".png", {}, 0},
        {".bmp", {}, 0},
        {".webp", {cv::IMWRITE_WEBP_QUALITY, 101}, 0},   // above 100: lossless
        {".jpg", {cv::IMWRITE_JPEG_QUALITY, 100}, 64},   // chroma is subsampled
        {".webp", {cv::IMWRITE_WEBP_QUALITY, 90}, 60},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.ext);
        cv::Mat img;
        ASSERT_TRUE(Decode(Encode(format.ext, sample, format.params), img));
        ASSERT_EQ(img.type(), CV_8UC3);
        ASSERT_EQ(img.size(), sample.size());
        // The infinity norm is the largest difference in any single channel, so a tolerance of 0
        // demands identical pixels.
        EXPECT_LE(cv::norm(img, sample, cv::NORM_INF), format.tolerance);
    }
}

TEST(ReadImage, GrayAndAlphaPicturesBecomeThreeChannels)
{
    cv::Mat gray(2, 2, CV_8UC1, cv::Scalar(77));
    cv::Mat bgra(2, 5, CV_8UC4, cv::Scalar(10, 20, 30, 0));
    cv::Mat deep(3, 3, CV_16UC3, cv::Scalar(65535, 0, 0));
    // The sources differ from the wanted type in channel count or in depth. Only type and size are
    // compared here; the gray value is checked after the loop, where 77 must appear in all three
    // channels.
    for (const cv::Mat& source : {gray, bgra, deep}) {
        cv::Mat img;
        ASSERT_TRUE(Decode(Encode(".png", source), img));
        EXPECT_EQ(img.type(), CV_8UC3);
        EXPECT_EQ(img.size(), source.size());
    }
    cv::Mat img;
    ASSERT_TRUE(Decode(Encode(".png", gray), img));
    EXPECT_EQ(img.at<cv::Vec3b>(1, 1), cv::Vec3b(77, 77, 77));
}

TEST(ReadImage, OnePixel)
{
    const cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(1, 2, 3));
    for (const char* ext : {".png", ".jpg", ".bmp"}) {
        SCOPED_TRACE(ext);
        cv::Mat img;
        ASSERT_TRUE(Decode(Encode(ext, pixel), img));
        EXPECT_EQ(img.size(), cv::Size(1, 1));
    }
}

TEST(ReadImage, GarbageIsRefusedAndClearsThePicture)
{
    const std::vector<uchar> png = Encode(".png", Sample());
    const std::vector<uchar> jpg = Encode(".jpg", Sample());
    std::vector<uchar> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) {
        // A fixed multiplier gives scrambled bytes that are the same on every run: index 0 gives 0
        // and index 1 gives 187.
        noise[i] = uchar((i * 2654435761u) >> 13);
    }
    std::vector<uchar> pngBody = png;
    // A PNG signature and its header chunk take 33 bytes, and the next chunk's length and type end
    // at 40. The header therefore stays readable and the damage starts in the data behind it.
    for (size_t i = 40; i < pngBody.size(); ++i) {
        pngBody[i] ^= 0x5A;
    }
    const std::vector<std::vector<uchar>> inputs = {
        {},
        noise,
        {0x89, 'P', 'N', 'G'},
        std::vector<uchar>(png.begin(), png.begin() + 30),   // header only
        std::vector<uchar>(jpg.begin(), jpg.begin() + 4),
        std::vector<uchar>(jpg.begin(), jpg.begin() + jpg.size() / 3),
        pngBody,
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
        {'B', 'M'},
        {0xFF, 0xD8, 0xFF, 0xD9},
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        cv::Mat img = Sample();   // what was there before must not survive
        EXPECT_FALSE(Decode(inputs[i], img));
        EXPECT_TRUE(img.empty());
    }
    cv::Mat img = Sample();
    // A null pointer must be refused even when the length claims there are bytes to read.
    EXPECT_FALSE(ReadImage(nullptr, 100, img));
    EXPECT_TRUE(img.empty());
}

TEST(ReadImage, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    // Small files that declare 20000 x 20000: decoding them would first ask
    // for 1.2 GB.
    std::vector<uchar> png = Encode(".png", Sample());
    // The PNG width is at offset 16 and the height at 20: 8 signature bytes, then the chunk's
    // length and type of 4 bytes each.
    PutBE32(png, 16, 20000);
    PutBE32(png, 20, 20000);

    std::vector<uchar> jpg = Encode(".jpg", Sample());
    // Starts behind the two-byte start marker and walks the JPEG segments. A segment's length
    // counts its own two bytes but not the marker, hence the extra 2: length bytes 00 10 move the
    // position from 2 to 20.
    size_t sof = 2;
    while (!(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC0)) {
        sof += 2 + ((size_t(jpg[sof + 2]) << 8) | jpg[sof + 3]);
        // Keeps the next marker and length reads, and the size bytes patched below, inside the
        // buffer.
        ASSERT_LT(sof + 9, jpg.size());
    }
    // Marker, length and precision take five bytes of the frame header; height comes next, then
    // width.
    PutBE16(jpg, sof + 5, 20000);
    PutBE16(jpg, sof + 7, 20000);

    std::vector<uchar> bmp = Encode(".bmp", Sample());
    // BMP numbers are little-endian, so 0x4E20 is stored as 20 4E, and the sample's small width
    // already has zeros above that. The height of -20000 is 0xFFFFB1E0 and needs all four bytes.
    bmp[18] = 0x20, bmp[19] = 0x4E;   // width 20000
    bmp[22] = 0xE0, bmp[23] = 0xB1, bmp[24] = 0xFF, bmp[25] = 0xFF;   // height -20000: top-down

    for (const auto& bytes : {png, jpg, bmp}) {
        cv::Mat img;
        EXPECT_FALSE(Decode(bytes, img));
        EXPECT_TRUE(img.empty());
    }

    // A real picture over the limit that OpenCV would decode without the
    // check, beside one within it.
    const cv::Mat over(6400, 6400, CV_8UC1, cv::Scalar(0));
    cv::Mat img;
    EXPECT_FALSE(Decode(Encode(".png", over, {cv::IMWRITE_PNG_COMPRESSION, 1}), img));
    // This one has 6 million pixels against almost 41 million above, so the limit must lie between
    // the two.
    const cv::Mat within(2000, 3000, CV_8UC1, cv::Scalar(0));
    EXPECT_TRUE(Decode(Encode(".png", within, {cv::IMWRITE_PNG_COMPRESSION, 1}), img));
    EXPECT_EQ(img.size(), within.size());
}

TEST(ReadImage, FromAFileWithAChineseName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("参考图片.png"));
    const std::vector<uchar> png = Encode(".png", Sample());
    {
        // The inner scope closes the file, which writes out buffered bytes before ReadImage opens
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(png.data()), qint64(png.size()));
    }
    cv::Mat img;
    ASSERT_TRUE(ReadImage(path, img));
    EXPECT_EQ(cv::norm(img, Sample(), cv::NORM_INF), 0);

    // The matrix still holds the picture just read, so this also shows that a missing file clears
    // it.
    EXPECT_FALSE(ReadImage(dir.filePath(QStringLiteral("none.png")), img));
    EXPECT_TRUE(img.empty());
}

TEST(ImageName, CacheFileNameOfAPictureAddress)
{
    // The name is what follows the last slash before the query. ".jpg" is appended unless the name
    // already ends in it in either case, so ABC.JPG stays as it is while abc.jpeg gets a second
    // extension.
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://imgsrc.example/forum/pic/item/abc123.png?tbpicau=2024", "abc123.png.jpg"},
        {"http://imgsrc.example/forum/pic/item/ABC.JPG", "ABC.JPG"},
        {"http://imgsrc.example/forum/pic/item/abc.jpg?x=1", "abc.jpg"},
        {"http://imgsrc.example/forum/w%3D580/sign=1/abc.jpeg", "abc.jpeg.jpg"},
        {"abc", "abc.jpg"},
        {"http://imgsrc.example/", ".jpg"},
        // A "/" inside the query does not pick the name.
        {"http://imgsrc.example/a/first.png?src=http://other.example/b/second.jpg", "first.png.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GetImageName(QString::fromUtf8(c.url)), QString::fromUtf8(c.name));
    }
}

} // namespace
