// The picture condition: the five measures on generated pictures with known
// results, loading the reference picture, the XML fields, the description,
// and matching items whose pictures already sit in the cache folder; the
// QR-code condition on the codes forumsim pastes into photos.

#include "CoreTestSupport.h"

#include <core/ImageCache.h>
#include <core/ImageCondition.h>
#include <core/KVNCoreConfig.h>
#include <core/QRCodeCondition.h>
#include <core/RuleOptions.h>

#include <forumsim/Simulator.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <string>
#include <vector>

using namespace core_test;

namespace {

// Rules find their condition types in the registry; every test of this
// program (downloads and the simulated forum included) judges through it.
// The core registers its built-in types while it loads; this only fills in
// should the picture condition be missing there.
const bool s_imageConditionRegistered = [] {
    // The || stops at a registration that is already present, so an existing entry is not added a
    // second time.
    return CCondition::IsRegistered(CImageCondition::Name()) ||
           CCondition::AddCondition(Singleton<CImageCondition>::GetInstance());
}();

// A gray picture stored as BGR with three equal channels, so that the gray
// conversion of the condition gives back exactly these values. Smoothed noise
// has structure at every position, which template matching needs.
cv::Mat Texture(int width, int height, uint64_t seed)
{
    // cv::Mat takes rows before columns, hence height first. The generator starts from the given
    // seed, so the same three arguments give the same picture again; tests rely on this when they
    // call Texture(29, 40, 5) once for the reference and once for the picture compared with it.
    cv::Mat noise(height, width, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    // With a kernel size of 0 by 0, OpenCV derives the kernel from the sigma of 2.0.
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    // Stretching to 40..215 leaves 40 gray levels free at both ends. Noise of sigma 5, as
    // WithNoise adds it below, would have to reach eight sigmas before it were cut off at 0 or
    // 255, so the expected mean squared error stays close to 25.
    cv::normalize(noise, noise, 40, 215, cv::NORM_MINMAX);
    cv::Mat colour;
    cv::cvtColor(noise, colour, cv::COLOR_GRAY2BGR);
    return colour;
}

cv::Mat Solid(int width, int height, int value)
{
    return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(value));
}

cv::Mat WithNoise(const cv::Mat& picture, double sigma, uint64_t seed)
{
    // Noise around 0 is negative about half the time, so it needs a signed type; in unsigned bytes
    // those values would be cut to 0 and the picture would only get brighter.
    cv::Mat noise(picture.size(), CV_16SC3);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide;
    picture.convertTo(wide, CV_16SC3);
    // The same noise in every channel keeps the picture gray.
    std::vector<cv::Mat> channels;
    cv::split(noise, channels);
    // Three independent channels would partly cancel out in the gray conversion. With its weights
    // 0.299, 0.587 and 0.114 a variance of 25 would shrink to about 11, and the PSNR would come
    // out near 37.6 dB instead of 34.15.
    cv::merge(std::vector<cv::Mat>{channels[0], channels[0], channels[0]}, noise);
    cv::Mat noisy;
    // The sum is formed in 16 bits and brought back to bytes at the end; convertTo limits values
    // to 0..255 there instead of letting them wrap around.
    cv::Mat(wide + noise).convertTo(noisy, CV_8UC3);
    return noisy;
}

cv::Mat Shifted(const cv::Mat& picture, int dx)
{
    cv::Mat shifted;
    // The 2 by 3 matrix maps x to x + dx and leaves y alone, so a positive dx moves the picture to
    // the right. Nearest-neighbour sampling keeps the gray values exact, and the columns left free
    // are filled by reflection: with dx = 3, columns 0, 1 and 2 receive the source columns 2, 1
    // and 0.
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, 0);
    cv::warpAffine(picture, shifted, move, picture.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
    return shifted;
}

cv::Mat Scaled(const cv::Mat& picture, int width, int height)
{
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    return scaled;
}

cv::Mat Embedded(const cv::Mat& canvas, const cv::Mat& picture, int x, int y)
{
    // Copying a cv::Mat shares its pixels. Without the clone the picture would be drawn into the
    // caller's canvas, which is often one of the file-wide constants that later tests still need.
    cv::Mat out = canvas.clone();
    // The rectangle has to lie wholly inside the canvas, or OpenCV throws. The largest offset used
    // here just has to satisfy 400 + 200 <= 640 and 300 + 150 <= 480.
    picture.copyTo(out(cv::Rect(x, y, picture.cols, picture.rows)));
    return out;
}

QByteArray Png(const cv::Mat& picture)
{
    std::vector<uchar> bytes;
    // PNG is lossless, so a picture read back has exactly the pixels that were written; the tests
    // for exact equality and for 999999 depend on it. The check is an EXPECT because gtest's
    // ASSERT macros return without a value and do not compile in a function that returns one.
    EXPECT_TRUE(cv::imencode(".png", picture, bytes));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // WriteOnly empties a file that already exists, so writing to the same path again replaces its
    // contents. The destructor closes the file, so the bytes are on disk for a reader that opens
    // it after this call. A failed ASSERT leaves only this helper; the calling test goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Reference pictures are files, loaded as the condition loads them.
class ImageConditionTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString PictureFile(const cv::Mat& picture)
    {
        // The counter gives each reference its own file within a test. A second call therefore
        // leaves the file behind an earlier parameter as it was.
        const QString path = m_dir.filePath(QStringLiteral("reference-%1.png").arg(m_files++));
        WriteFile(path, Png(picture));
        return path;
    }

    // Builds a condition parameter the way the program does, through a file and UpdateImage. The
    // algorithm has to be set before UpdateImage runs, because it decides the form in which the
    // picture is kept: colour for exact equality, gray for PSNR, and additionally the hashes for
    // the perceptual hash.
    CImageParam Reference(const cv::Mat& picture, int algorithm, double threshold = 35.0, bool ignoreSize = false)
    {
        CImageParam param;
        param.m_imagePath = PictureFile(picture);
        param.m_algorithm = algorithm;
        param.m_threshold = threshold;
        param.m_ignoreSize = ignoreSize ? 1 : 0;
        CImageCondition::UpdateImage(param);
        EXPECT_FALSE(param.m_image.empty());
        return param;
    }

    // gtest creates a new fixture object for each test, so the folder and the file counter start
    // afresh and the folder is removed with the object.
    QTemporaryDir m_dir;
    int m_files = 0;
};

double Compare(const CImageParam& param, const cv::Mat& picture)
{
    return CImageCondition::CompareImage(param, picture);
}

// Shared by all tests of the file, so helpers have to work on copies. The reference is 200 wide
// and 150 high; the canvas comes from another seed and does not contain it.
const cv::Mat REFERENCE = Texture(200, 150, 1);
const cv::Mat OTHER_CANVAS = Texture(640, 480, 2);

// One measurement with the range its result must fall in. Both bounds are inclusive, so equal
// bounds demand that exact value.
struct MeasureCase {
    const char* name;
    cv::Mat reference;
    cv::Mat picture;
    int algorithm;
    bool ignoreSize;
    double low;
    double high;
};

}  // namespace

// Runs the measures side by side on pictures whose results can be worked out beforehand or
// narrowed to a band. The perceptual hash has a test of its own.
TEST_F(ImageConditionTest, MeasuresGiveTheirKnownResults)
{
    using P = CImageParam;
    // Constant pictures 100 and 110: every pixel differs by 10, so the mean
    // squared error is 100; the local variances are 0, so SSIM reduces to
    // (2ab + C1) / (a² + b² + C1).
    const double constantPsnr = 10 * std::log10(65025.0 / 100.0);
    // C1 is (0.01 * 255)² = 6.5025. The quotient is 22006.5025 / 22106.5025, about 0.9955, while
    // the PSNR above is 10 * log10(650.25), about 28.13 dB.
    const double constantSsim = (2 * 100.0 * 110 + 6.5025) / (100.0 * 100 + 110.0 * 110 + 6.5025);
    const cv::Mat noisy = WithNoise(REFERENCE, 5.0, 7);
    const cv::Mat twiceAsLarge = Scaled(REFERENCE, 400, 300);
    // The number 999999 has two opposite meanings in this table. For PSNR it stands for identical
    // pictures, where the error is 0 and the formula would divide by it; for template matching it
    // is the difference reported when the reference does not fit into the picture, here by a
    // single row (149 against 150) or column (199 against 200). Different sizes give 0 for the
    // first three measures unless the size is ignored. The PSNR band from 33.6 to 34.7 admits a
    // mean squared error of roughly 28.4 down to 22.0.
    const MeasureCase cases[] = {
        {"identical: equal", REFERENCE, REFERENCE.clone(), P::EQUAL, false, 1.0, 1.0},
        {"identical: PSNR", REFERENCE, REFERENCE.clone(), P::PSNR, false, 999999, 999999},
        {"identical: SSIM", REFERENCE, REFERENCE.clone(), P::SSIM, false, 1 - 1e-6, 1 + 1e-6},
        {"identical: template", REFERENCE, REFERENCE.clone(), P::MATCH_TEMPLATE, false, 0, 1e-6},
        {"one pixel off: equal", REFERENCE, Embedded(REFERENCE, Solid(1, 1, 0), 5, 5), P::EQUAL, false, 0, 0},
        {"constant 100 and 110: equal", Solid(60, 40, 100), Solid(60, 40, 110), P::EQUAL, false, 0, 0},
        {"constant 100 and 110: PSNR", Solid(60, 40, 100), Solid(60, 40, 110), P::PSNR, false,
         constantPsnr - 1e-4, constantPsnr + 1e-4},
        {"constant 100 and 110: SSIM", Solid(60, 40, 100), Solid(60, 40, 110), P::SSIM, false,
         constantSsim - 1e-4, constantSsim + 1e-4},
        // Noise of sigma 5 is a mean squared error of about 25: 34.15 dB.
        {"noisy: PSNR", REFERENCE, noisy, P::PSNR, false, 33.6, 34.7},
        {"noisy: SSIM", REFERENCE, noisy, P::SSIM, false, 0.6, 0.99},
        {"noisy: template", REFERENCE, noisy, P::MATCH_TEMPLATE, false, 1e-5, 0.01},
        {"shifted 3 columns: PSNR", REFERENCE, Shifted(REFERENCE, 3), P::PSNR, false, 10, 25},
        {"shifted 3 columns: SSIM", REFERENCE, Shifted(REFERENCE, 3), P::SSIM, false, -1, 0.5},
        {"twice as large: equal", REFERENCE, twiceAsLarge, P::EQUAL, false, 0, 0},
        {"twice as large: PSNR", REFERENCE, twiceAsLarge, P::PSNR, false, 0, 0},
        {"twice as large: SSIM", REFERENCE, twiceAsLarge, P::SSIM, false, 0, 0},
        {"twice as large, size ignored: PSNR", REFERENCE, twiceAsLarge, P::PSNR, true, 30, 200},
        {"twice as large, size ignored: SSIM", REFERENCE, twiceAsLarge, P::SSIM, true, 0.9, 1},
        {"inside a larger picture: template", REFERENCE, Embedded(OTHER_CANVAS, REFERENCE, 123, 77),
         P::MATCH_TEMPLATE, false, 0, 1e-6},
        {"noisy inside a larger picture: template", REFERENCE, Embedded(OTHER_CANVAS, noisy, 400, 300),
         P::MATCH_TEMPLATE, false, 1e-5, 0.01},
        {"not inside: template", REFERENCE, OTHER_CANVAS, P::MATCH_TEMPLATE, false, 0.05, 2},
        {"picture lower than the reference: template", REFERENCE, Texture(640, 149, 3), P::MATCH_TEMPLATE, false,
         999999, 999999},
        {"picture narrower than the reference: template", REFERENCE, Texture(199, 480, 3), P::MATCH_TEMPLATE, false,
         999999, 999999},
    };
    for (const MeasureCase& c : cases) {
        // The reference is loaded anew for each case, since its stored form depends on the
        // algorithm of that case.
        const CImageParam param = Reference(c.reference, c.algorithm, 35.0, c.ignoreSize);
        const double result = Compare(param, c.picture);
        EXPECT_GE(result, c.low) << c.name;
        EXPECT_LE(result, c.high) << c.name;
    }
}

// The distance counts the bits in which the hashes differ; the threshold is
// the largest distance that still matches. Every picture is hashed at one
// small size, so no picture is too narrow for it.
TEST_F(ImageConditionTest, PerceptualHashGivesTheDistanceAndMatchesUpToTheThreshold)
{
    // The default-sized reference gets a threshold of 4 here, but Compare returns the bare
    // distance; the threshold enters only through Resembles further down.
    const CImageParam param = Reference(REFERENCE, CImageParam::PERCEPTUAL_HASH, 4);
    ASSERT_FALSE(param.m_hashes.empty());
    EXPECT_EQ(Compare(param, REFERENCE), 0.0);
    const double twiceAsLarge = Compare(param, Scaled(REFERENCE, 400, 300));
    EXPECT_LE(twiceAsLarge, 4.0);
    // An unrelated picture must lie at least 16 bits away, well apart from the 4 bits allowed for
    // an enlarged copy, so a threshold can be set between the two.
    const double other = Compare(param, OTHER_CANVAS);
    EXPECT_GE(other, 16.0);
    EXPECT_EQ(Compare(Reference(Texture(29, 40, 5), CImageParam::PERCEPTUAL_HASH), Texture(29, 40, 5)), 0.0);

    // The copy varies only the threshold around the measured distance. If the distance were 30, a
    // threshold of 30 would match and one of 29 would not.
    CImageParam limit = param;
    limit.m_threshold = other;
    EXPECT_TRUE(CImageCondition::Resembles(limit, other)) << "the threshold itself still matches";
    limit.m_threshold = other - 1;
    EXPECT_FALSE(CImageCondition::Resembles(limit, other));
    // The marker for a missing picture shares the return type with real distances, so Resembles
    // has to turn it away instead of comparing it with the threshold.
    EXPECT_FALSE(CImageCondition::Resembles(limit, CImageCondition::NO_PICTURE));
}

TEST_F(ImageConditionTest, IgnoringSizeScalesTheLargerPictureAndNeverTheSharedReference)
{
    // The smaller picture is the exact bilinear reduction of the larger one,
    // so the result is 999999 only when the larger one was scaled down to it.
    const cv::Mat large = Texture(400, 200, 4);
    // The three channels are equal, so it makes no difference whether a picture is turned gray
    // before or after it is scaled. That is what allows an exact result to be expected below.
    const cv::Mat small = Scaled(large, 200, 100);
    struct {
        const char* name;
        cv::Mat reference;
        cv::Mat picture;
    } const cases[] = {
        {"the item's picture is scaled to the reference", small, large},
        {"a copy of the reference is scaled to the item's picture", large, small},
    };
    for (const auto& c : cases) {
        for (int algorithm : {CImageParam::PSNR, CImageParam::SSIM}) {
            const CImageParam param = Reference(c.reference, algorithm, 35.0, true);
            // A deep copy is needed here: a plain assignment would share the pixels with
            // param.m_image, and any change to them would show up on both sides of the comparison.
            const cv::Mat before = param.m_image.clone();
            const double result = Compare(param, c.picture);
            if (algorithm == CImageParam::PSNR)
                EXPECT_EQ(result, 999999) << c.name;
            else
                EXPECT_NEAR(result, 1.0, 1e-6) << c.name;
            // The reference may be shared between copies of a parameter, so CompareImage must
            // scale a copy of it. Both the size and the largest pixel difference are checked,
            // since scaling in place would alter the one or the other.
            EXPECT_EQ(param.m_image.size(), before.size()) << c.name;
            EXPECT_EQ(cv::norm(param.m_image, before, cv::NORM_INF), 0) << c.name;
        }
    }
}

// Covers the results that stand for no measurement at all, as opposed to a poor one: a picture too
// narrow, a picture or reference that is absent, and an algorithm number the condition does not
// know.
TEST_F(ImageConditionTest, NarrowEmptyAndUnknownCasesAreNoMeasurement)
{
    // Below 30 columns on either side PSNR, SSIM and template matching do not
    // compare; exact equality compares any size.
    for (int algorithm : {CImageParam::PSNR, CImageParam::SSIM, CImageParam::MATCH_TEMPLATE}) {
        for (int referenceWidth : {29, 30}) {
            for (int pictureWidth : {29, 30}) {
                // Widths of 29 and 30 are paired in both directions. The mixed pairs also differ
                // in size, which shows that the width check comes first: PSNR must give TOO_NARROW
                // there and not 0, and template matching TOO_NARROW and not 999999.
                const CImageParam param = Reference(Texture(referenceWidth, 40, 5), algorithm);
                const double result = Compare(param, Texture(pictureWidth, 40, 5));
                const bool narrow = referenceWidth < 30 || pictureWidth < 30;
                if (narrow)
                    EXPECT_EQ(result, CImageCondition::TOO_NARROW) << algorithm << " " << referenceWidth << " "
                                                                   << pictureWidth;
                else
                    EXPECT_GE(result, 0) << algorithm << " " << referenceWidth << " " << pictureWidth;
            }
        }
    }
    EXPECT_EQ(Compare(Reference(Texture(29, 40, 5), CImageParam::EQUAL), Texture(29, 40, 5)), 1.0);
    EXPECT_EQ(Compare(Reference(Solid(1, 1, 9), CImageParam::EQUAL), Solid(1, 1, 9)), 1.0);

    const CImageParam psnr = Reference(REFERENCE, CImageParam::PSNR);
    EXPECT_EQ(Compare(psnr, cv::Mat()), CImageCondition::NO_PICTURE);
    // A default parameter has no reference loaded, the mirror image of the empty picture in the
    // line above.
    EXPECT_EQ(Compare(CImageParam(), REFERENCE), CImageCondition::NO_PICTURE);
    // Reference and picture are both usable here, so the algorithm number alone leads to the
    // result.
    CImageParam unknown = psnr;
    unknown.m_algorithm = 7;
    EXPECT_EQ(Compare(unknown, REFERENCE), CImageCondition::UNKNOWN_ALGORITHM);
}

TEST_F(ImageConditionTest, LoadsTheReferenceInTheFormItsMeasureNeeds)
{
    const CImageParam equal = Reference(REFERENCE, CImageParam::EQUAL);
    EXPECT_EQ(equal.m_image.type(), CV_8UC3);
    EXPECT_EQ(equal.m_image.size(), REFERENCE.size());
    const CImageParam psnr = Reference(REFERENCE, CImageParam::PSNR);
    EXPECT_EQ(psnr.m_image.type(), CV_8UC1);

    // A reference loaded for exact equality still compares once the measure
    // changes without a reload.
    CImageParam changed = equal;
    // The picture still has three channels at this point, while PSNR works on gray, so
    // CompareImage has to convert the reference itself instead of trusting the form UpdateImage
    // stored.
    changed.m_algorithm = CImageParam::PSNR;
    EXPECT_EQ(Compare(changed, REFERENCE), 999999);

    // Created before the loads that fail, so that it catches their messages. It collects across
    // both of them, which is why the count at the end is 2.
    MessageRecorder messages;
    CImageParam missing;
    missing.m_imagePath = m_dir.filePath(QStringLiteral("没有这张图.png"));
    missing.m_image = psnr.m_image;  // an earlier picture does not survive a failed reload
    CImageCondition::UpdateImage(missing);
    EXPECT_TRUE(missing.m_image.empty());
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("加载图片失败：") + missing.m_imagePath});

    CImageParam garbage;
    garbage.m_imagePath = m_dir.filePath(QStringLiteral("garbage.png"));
    // This file exists and can be opened but does not decode. It must end like the missing one,
    // with an empty picture and one message.
    WriteFile(garbage.m_imagePath, QByteArray("not a picture"));
    CImageCondition::UpdateImage(garbage);
    EXPECT_TRUE(garbage.m_image.empty());
    EXPECT_EQ(messages.Texts().size(), 2);
}

// The sign in the text follows the direction of the measure: PSNR and SSIM match above the
// threshold, template matching below it, the hash up to and including it. Exact equality mentions
// no threshold. The size note appears just for PSNR and SSIM, even though the other cases set the
// flag as well.
TEST_F(ImageConditionTest, DescribesTheMeasureWithThresholdAndSizeNote)
{
    struct {
        int algorithm;
        bool ignoreSize;
        double threshold;
        QString expected;
    } const cases[] = {
        {CImageParam::EQUAL, true, 35, QStringLiteral("含有图片\"spam.png\"，完全相等")},
        {CImageParam::PSNR, false, 35, QStringLiteral("含有图片\"spam.png\"，PSNR > 35.00000")},
        {CImageParam::PSNR, true, 28.125, QStringLiteral("含有图片\"spam.png\"，PSNR > 28.12500，忽略尺寸")},
        {CImageParam::SSIM, true, 0.9, QStringLiteral("含有图片\"spam.png\"，SSIM > 0.90000，忽略尺寸")},
        {CImageParam::MATCH_TEMPLATE, true, 0.05, QStringLiteral("含有图片\"spam.png\"，模板匹配最小差异 < 0.05000")},
        {CImageParam::PERCEPTUAL_HASH, true, 10, QStringLiteral("含有图片\"spam.png\"，感知哈希距离 <= 10.00000")},
    };
    for (const auto& c : cases) {
        CImageParam param;
        // No picture is loaded for this name; the description is built from the fields alone.
        param.m_imagePath = QStringLiteral("spam.png");
        param.m_algorithm = c.algorithm;
        param.m_ignoreSize = c.ignoreSize;
        param.m_threshold = c.threshold;
        EXPECT_EQ(param.GetDescription(), c.expected);
    }
}

namespace {

// Writes the parameter as an option named "value" under a root element and returns the text. The
// compact printer leaves out line breaks and indentation, so a test can compare the whole result
// with a single string.
std::string WriteCondition(const CImageParam& param)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("Root");
    document.InsertEndChild(root);
    COption<std::shared_ptr<CConditionParam>> option("value", nullptr);
    option.m_value = std::make_shared<CImageParam>(param);
    option.Write(*root);
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    // CStr points into the printer's own buffer; the conversion to std::string copies it before
    // the printer goes out of scope.
    return printer.CStr();
}

// The counterpart of WriteCondition: reads the "value" child of the root, where the Name element
// selects the type of condition. The text has to be well formed, as its root element is
// dereferenced. The result has the base type, so callers cast it and check for null.
std::shared_ptr<CConditionParam> ReadCondition(const std::string& xml)
{
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    COption<std::shared_ptr<CConditionParam>> option("value", nullptr);
    option.Read(*document.RootElement());
    return option.m_value;
}

}  // namespace

TEST_F(ImageConditionTest, WritesItsFieldsAndReadsThemBackWithThePicture)
{
    MessageRecorder messages;
    // 0.875 is 7/8, which a double holds exactly and six decimals write exactly, so the threshold
    // can be compared with EXPECT_EQ after the round trip.
    CImageParam param = Reference(REFERENCE, CImageParam::SSIM, 0.875, true);
    const std::string xml = WriteCondition(param);
    EXPECT_EQ(xml, "<Root><value><Name>图片条件</Name><Path>" + param.m_imagePath.toStdString() +
                       "</Path><Algorithm>2</Algorithm><IgnoreSize>1</IgnoreSize><Threshold>0.875000</Threshold>"
                       "</value></Root>");

    const auto read = std::dynamic_pointer_cast<CImageParam>(ReadCondition(xml));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_imagePath, param.m_imagePath);
    EXPECT_EQ(read->m_algorithm, CImageParam::SSIM);
    EXPECT_EQ(read->m_ignoreSize, 1);
    EXPECT_EQ(read->m_threshold, 0.875);
    // Has to be an ASSERT: cv::norm throws when its two pictures differ in type or size, as they
    // would if the reference had not been loaded.
    ASSERT_EQ(read->m_image.type(), CV_8UC1) << "reading loads the reference picture";
    EXPECT_EQ(cv::norm(read->m_image, param.m_image, cv::NORM_INF), 0);
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(ImageConditionTest, ReadsMissingOrRejectedFieldsAsDefaultsAndReportsAMissingPicture)
{
    MessageRecorder messages;
    // The algorithm number 5 is present but rejected, while IgnoreSize and Threshold are absent.
    // Both ways lead to the defaults PSNR, 0 and 35. The path is kept although its file cannot be
    // loaded.
    const auto read = std::dynamic_pointer_cast<CImageParam>(
        ReadCondition("<Root><value><Name>图片条件</Name><Path>gone.png</Path><Algorithm>5</Algorithm></value></Root>"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_imagePath, QStringLiteral("gone.png"));
    EXPECT_EQ(read->m_algorithm, CImageParam::PSNR);
    EXPECT_EQ(read->m_ignoreSize, 0);
    EXPECT_EQ(read->m_threshold, 35.0);
    EXPECT_TRUE(read->m_image.empty());
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("加载图片失败：gone.png")});

    int pos = -1;
    int length = -1;
    // A parameter left without its reference can still be asked and answers no.
    EXPECT_FALSE(read->MatchPost(Post(QStringLiteral("1"), QString()), pos, length));
}

TEST_F(ImageConditionTest, ACopySharesThePictureAndKeepsItThroughAReloadOfTheSource)
{
    CImageParam source = Reference(REFERENCE, CImageParam::MATCH_TEMPLATE, 0.125, true);
    const std::unique_ptr<CConditionParam> clone = source.Clone();
    const auto* copy = dynamic_cast<const CImageParam*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_imagePath, source.m_imagePath);
    EXPECT_EQ(copy->m_algorithm, CImageParam::MATCH_TEMPLATE);
    EXPECT_EQ(copy->m_ignoreSize, 1);
    EXPECT_EQ(copy->m_threshold, 0.125);
    // Equal data pointers show that cloning shares the pixels through cv::Mat's reference count
    // and does not duplicate them.
    EXPECT_EQ(copy->m_image.data, source.m_image.data);

    // Kept as a deep copy so that it stays independent of the buffer that the source and its clone
    // share. UpdateImage must then give the source a new picture and not write into that buffer,
    // or the clone would change with it.
    const cv::Mat before = copy->m_image.clone();
    source.m_imagePath = PictureFile(OTHER_CANVAS);
    CImageCondition::UpdateImage(source);
    EXPECT_EQ(source.m_image.size(), OTHER_CANVAS.size());
    EXPECT_EQ(cv::norm(copy->m_image, before, cv::NORM_INF), 0);
}

// Items whose pictures are already in the cache folder of the working
// directory; every address points at a closed port, so a picture that is not
// cached cannot be had at all.
class ImageMatchTest : public ImageConditionTest {
protected:
    // The order matters: CACHE_PATH is relative to the working directory, so the directory is
    // switched before the cache folder is created. The old path is noted before the switch, for
    // TearDown. The base SetUp has to be called by hand because this one overrides it.
    void SetUp() override
    {
        ImageConditionTest::SetUp();
        ASSERT_TRUE(m_work.isValid());
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_work.path()));
        ASSERT_TRUE(QDir().mkpath(CImageCache::CACHE_PATH));
    }
    // Runs before the fixture is destroyed, so the process has left m_work by the time the folder
    // is deleted; Windows refuses to remove a directory that is some process's current one.
    void TearDown() override { QDir::setCurrent(m_previous); }

    // The address of a picture placed in the cache.
    QString Cached(const QString& name, const QByteArray& bytes)
    {
        // The cache file is named after the last part of the address with ".jpg" added, so
        // spam.png becomes spam.png.jpg. The bytes inside are usually PNG, so the format has to be
        // recognised from the content and not from the extension. A second call with the same name
        // replaces the file.
        WriteFile(CImageCache::CACHE_PATH + name + QStringLiteral(".jpg"), bytes);
        return QStringLiteral("http://127.0.0.1:1/forum/pic/") + name;
    }
    QString Cached(const QString& name, const cv::Mat& picture) { return Cached(name, Png(picture)); }

    static QString Tag(const QString& url)
    {
        return QStringLiteral("<img class=\"BDE_Image\" src=\"") + url + QStringLiteral("\" width=\"560\">");
    }

    QTemporaryDir m_work;
    QString m_previous;
};

TEST_F(ImageMatchTest, AnyPictureOfAnyItemThatResemblesMatchesAndLeavesThePositionAlone)
{
    const QString spam = Cached(QStringLiteral("spam.png"), Embedded(OTHER_CANVAS, REFERENCE, 10, 20));
    const QString other = Cached(QStringLiteral("other.png"), OTHER_CANVAS);
    const QString broken = Cached(QStringLiteral("broken.png"), QByteArray("<html>404</html>"));
    const QString missing = QStringLiteral("http://127.0.0.1:1/forum/pic/missing.png");
    // A difference under 0.01 counts as a match. The reference inside the spam picture gives
    // practically 0, while the bare canvas gives at least 0.05.
    const CImageParam param = Reference(REFERENCE, CImageParam::MATCH_TEMPLATE, 0.01);

    // The thread carries its picture in the bpic attribute with an empty src, unlike the posts,
    // whose pictures sit in src.
    ThreadInfo thread = Thread(QStringLiteral("1"), QStringLiteral("标题"),
                               QStringLiteral("摘要\r\n<img src=\"\" bpic=\"") + spam + QStringLiteral("\" />"));
    // The matching picture comes last, so the search has to get past one that cannot be fetched,
    // one that does not decode and one that differs. The post named clean below is the same list
    // without it, which ties the match to that picture.
    PostInfo post = Post(QStringLiteral("2"), Tag(missing) + Tag(broken) + Tag(other) + Tag(spam));
    LzlInfo lzl = Lzl(QStringLiteral("2"), Tag(other));
    // The reply's own text holds just the harmless picture, so a match can come from the portrait
    // alone.
    lzl.authorPortraitUrl = spam;
    const PostInfo clean = Post(QStringLiteral("3"), Tag(missing) + Tag(broken) + Tag(other));

    int pos = -1;
    int length = -1;
    EXPECT_TRUE(param.MatchThread(thread, pos, length));
    EXPECT_TRUE(param.MatchPost(post, pos, length)) << "pictures that cannot be had or compared are passed over";
    EXPECT_TRUE(param.MatchLzl(lzl, pos, length)) << "the portrait is a picture of the item too";
    EXPECT_FALSE(param.MatchPost(clean, pos, length));
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(length, -1);
}

// Follows results through MatchPost to the yes or no. At the threshold itself neither PSNR nor
// template matching matches: 999999 > 999999 and 999999 < 999999 are both false. SSIM cannot
// exceed 1, so the default threshold of 35 rules it out. A difference in size is a real result of
// 0 and beats a threshold of -1, but a picture too narrow is none and fails even against -10.
TEST_F(ImageMatchTest, ThresholdsAreStrictAndNoMeasurementNeverMatches)
{
    const QString same = Cached(QStringLiteral("same.png"), REFERENCE);
    const QString narrow = Cached(QStringLiteral("narrow.png"), Texture(29, 40, 5));
    const QString small = Cached(QStringLiteral("small.png"), Texture(100, 80, 6));
    struct {
        const char* name;
        cv::Mat reference;
        int algorithm;
        double threshold;
        QString url;
        bool matches;
    } const cases[] = {
        {"equal pictures", REFERENCE, CImageParam::EQUAL, 35, same, true},
        {"PSNR of identical pictures at the threshold", REFERENCE, CImageParam::PSNR, 999999, same, false},
        {"PSNR of identical pictures below the threshold", REFERENCE, CImageParam::PSNR, 999998, same, true},
        {"SSIM under the default threshold", REFERENCE, CImageParam::SSIM, 35, same, false},
        {"SSIM of identical pictures", REFERENCE, CImageParam::SSIM, 0.999, same, true},
        {"template larger than the picture", REFERENCE, CImageParam::MATCH_TEMPLATE, 999999, small, false},
        {"narrow picture under PSNR", Texture(29, 40, 5), CImageParam::PSNR, -10, narrow, false},
        {"narrow picture compared exactly", Texture(29, 40, 5), CImageParam::EQUAL, 35, narrow, true},
        {"sizes differ under PSNR: 0 matches a negative threshold", REFERENCE, CImageParam::PSNR, -1, small, true},
    };
    for (const auto& c : cases) {
        const CImageParam param = Reference(c.reference, c.algorithm, c.threshold);
        int pos = 0;
        int length = 0;
        EXPECT_EQ(param.MatchPost(Post(QStringLiteral("2"), Tag(c.url)), pos, length), c.matches) << c.name;
    }
}

TEST_F(ImageMatchTest, ARuleReadFromXmlMatchesThroughTheRegistry)
{
    const QString spam = Cached(QStringLiteral("spam.png"), REFERENCE);
    // The picture condition gives neither IgnoreSize nor Threshold, so their defaults apply.
    const std::string xml =
        "<Root><Rule><Name>图片广告</Name><Conditions>"
        "<item><value><Name>关键词条件</Name><Range>2</Range><Keyword><Text>加群</Text></Keyword></value></item>"
        "<item><value><Name>图片条件</Name><Path>" + PictureFile(REFERENCE).toStdString() +
        "</Path><Algorithm>0</Algorithm></value></item>"
        "</Conditions></Rule></Root>";
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    COption<CRule> rule("Rule", CRule());
    rule.Read(*document.RootElement());
    // Both entries must have been found in the registry by their names; the matches below need the
    // two together.
    ASSERT_EQ(rule->m_conditions.size(), 2u);

    int pos = -1;
    int length = -1;
    // The keyword stands at the start of the content and is two characters long, hence position 0
    // and length 2. The two posts after it each lack one half, the picture or the keyword, and the
    // rule must reject both.
    EXPECT_TRUE(rule->Match(Post(QStringLiteral("2"), QStringLiteral("加群") + Tag(spam)), pos, length));
    EXPECT_EQ(pos, 0) << "the keyword's position survives the picture condition";
    EXPECT_EQ(length, 2);
    EXPECT_FALSE(rule->Match(Post(QStringLiteral("2"), QStringLiteral("加群")), pos, length));
    EXPECT_FALSE(rule->Match(Post(QStringLiteral("2"), Tag(spam)), pos, length));
}

// A picture is hashed once, when it is first compared, and its hash is
// remembered with it: a rule compares a Hamming distance, not pictures.
TEST_F(ImageMatchTest, TheHashOfACachedPictureIsWorkedOutOnce)
{
    // The copy is 1.5 times the size of the reference, so it matches by its hash and not by equal
    // pixels. The cache is a single instance for the whole program and outlives this test's
    // folder, so the names differ from those of other tests; a hash remembered under a shared
    // address could otherwise carry over.
    const QString copy = Cached(QStringLiteral("hash-copy.png"), Scaled(REFERENCE, 300, 225));
    const QString other = Cached(QStringLiteral("hash-other.png"), OTHER_CANVAS);
    const CImageParam param = Reference(REFERENCE, CImageParam::PERCEPTUAL_HASH, CImageParam::DEFAULT_HASH_DISTANCE);
    int pos = -1;
    int length = -1;
    // The canvas is looked at first and does not match, then the copy does. After this call and
    // the next, both addresses have been compared and their hashes are remembered.
    EXPECT_TRUE(param.MatchPost(Post(QStringLiteral("2"), Tag(other) + Tag(copy)), pos, length));
    EXPECT_FALSE(param.MatchPost(Post(QStringLiteral("2"), Tag(other)), pos, length));
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(length, -1);

    // The files change behind the cache's back: the remembered hashes count.
    Cached(QStringLiteral("hash-copy.png"), OTHER_CANVAS);
    Cached(QStringLiteral("hash-other.png"), REFERENCE);
    // The two files now hold each other's kind of picture. Hashing them again would turn both
    // answers round, so unchanged answers show that the remembered hashes were used.
    EXPECT_TRUE(param.MatchPost(Post(QStringLiteral("2"), Tag(copy)), pos, length));
    EXPECT_FALSE(param.MatchPost(Post(QStringLiteral("2"), Tag(other)), pos, length));
}

namespace {

forumsim::SimulatorOptions OneThreadForum()
{
    forumsim::SimulatorOptions options;
    options.forums = {{"二维码吧", 1}};
    return options;
}

// An empty keyword stands for any code at all, whatever its text.
std::shared_ptr<CQRCodeParam> QRCode(const QString& keyword, bool isRegex = false, bool ignoreCase = false)
{
    auto param = std::make_shared<CQRCodeParam>();
    param->m_keyword.Set(keyword, isRegex, ignoreCase);
    return param;
}

}  // namespace

TEST_F(ImageMatchTest, QRCodesMatchWhenPresentOrWhenTheirTextHoldsTheKeyword)
{
    // Serves only as a source of picture bytes and of the address that belongs to them; the
    // pictures still reach the condition through the cache folder.
    const forumsim::Simulator sim(OneThreadForum());
    // The number 3 is the same here and in ChatGroupUrl below, so the code in this picture spells
    // exactly that address.
    const QString code = Cached(QStringLiteral("qr-code"),
                                QByteArray::fromStdString(sim.Picture(forumsim::PictureKind::SpamQRCode, 3)));
    const QString photo = Cached(QStringLiteral("qr-photo"),
                                 QByteArray::fromStdString(sim.Picture(forumsim::PictureKind::Ordinary, 3)));
    const QString chatGroup = QString::fromStdString(sim.ChatGroupUrl(3));
    // The picture without a code comes first, so the condition has to go on to the next one.
    const PostInfo withCode = Post(QStringLiteral("2"), Tag(photo) + Tag(code));
    const PostInfo withoutCode = Post(QStringLiteral("3"), Tag(photo));

    // Keywords are searched for within the decoded text, so a part of the address is enough, and
    // so is a regular expression that fits only its end, "/join/" and six digits.
    const struct {
        const char* name;
        std::shared_ptr<CQRCodeParam> param;
        bool matchesCode;
    } cases[] = {
        {"any code", QRCode(QString()), true},
        {"a word of its address", QRCode(QStringLiteral("chat-group.example")), true},
        {"its address exactly", QRCode(chatGroup), true},
        {"the letter case ignored", QRCode(QStringLiteral("CHAT-GROUP"), false, true), true},
        {"the letter case kept", QRCode(QStringLiteral("CHAT-GROUP")), false},
        {"a regular expression", QRCode(QStringLiteral("/join/[0-9]{6}$"), true), true},
        {"a regular expression that fails", QRCode(QStringLiteral("^weixin:"), true), false},
        {"another keyword", QRCode(QStringLiteral("加群")), false},
    };
    for (const auto& c : cases) {
        int pos = -1;
        int length = -1;
        EXPECT_EQ(c.param->MatchPost(withCode, pos, length), c.matchesCode) << c.name;
        // Without a code nothing matches, not even the empty keyword.
        EXPECT_FALSE(c.param->MatchPost(withoutCode, pos, length)) << c.name;
        EXPECT_EQ(pos, -1) << c.name;
        EXPECT_EQ(length, -1) << c.name;
    }

    // What was decoded is remembered with the picture, for the confirm dialog.
    CImageCache& cache = CImageCache::GetInstance();
    // The three answers have to be told apart: a list with the text, an empty list for a picture
    // that was examined and has no code, and nullopt for an address the cache has not examined.
    EXPECT_EQ(cache.RememberedQRCodes(code), std::optional<std::vector<QString>>(std::vector<QString>{chatGroup}));
    EXPECT_EQ(cache.RememberedQRCodes(photo), std::optional<std::vector<QString>>(std::vector<QString>{}));
    EXPECT_EQ(cache.RememberedQRCodes(QStringLiteral("http://127.0.0.1:1/forum/pic/never-seen.jpg")), std::nullopt);
}

TEST_F(ImageMatchTest, QRCodeConditionsDescribeWriteAndReadThemselves)
{
    const struct {
        std::shared_ptr<CQRCodeParam> param;
        QString description;
        std::string xml;
    } cases[] = {
        {QRCode(QString()), QStringLiteral("含有二维码"),
         "<Root><value><Name>二维码条件</Name><Keyword><IsRegex>0</IsRegex><IgnoreCase>0</IgnoreCase><Text></Text>"
         "</Keyword></value></Root>"},
        {QRCode(QStringLiteral("qun"), false, true), QStringLiteral("含有二维码，内容含有\"qun\"，忽略大小写"),
         "<Root><value><Name>二维码条件</Name><Keyword><IsRegex>0</IsRegex><IgnoreCase>1</IgnoreCase><Text>qun</Text>"
         "</Keyword></value></Root>"},
        {QRCode(QStringLiteral("join/\\d+"), true), QStringLiteral("含有二维码，内容含有正则表达式\"join/\\d+\""),
         "<Root><value><Name>二维码条件</Name><Keyword><IsRegex>1</IsRegex><IgnoreCase>0</IgnoreCase>"
         "<Text>join/\\d+</Text></Keyword></value></Root>"},
    };
    // Each case is written, compared with the expected text, read back from that text and cloned.
    // The writing is spelled out here because WriteCondition accepts picture parameters only.
    for (const auto& c : cases) {
        EXPECT_EQ(c.param->GetDescription(), c.description);
        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* root = document.NewElement("Root");
        document.InsertEndChild(root);
        COption<std::shared_ptr<CConditionParam>> option("value", nullptr);
        option.m_value = c.param;
        option.Write(*root);
        tinyxml2::XMLPrinter printer(nullptr, true);
        document.Print(&printer);
        EXPECT_EQ(std::string(printer.CStr()), c.xml);

        const auto read = std::dynamic_pointer_cast<CQRCodeParam>(ReadCondition(c.xml));
        ASSERT_NE(read, nullptr) << c.xml;
        EXPECT_EQ(read->m_keyword, c.param->m_keyword);
        // The clone is taken from the parameter just read, so its description confirms reading and
        // cloning together.
        const std::unique_ptr<CConditionParam> clone = read->Clone();
        ASSERT_NE(dynamic_cast<const CQRCodeParam*>(clone.get()), nullptr);
        EXPECT_EQ(clone->GetDescription(), c.description);
    }
}

namespace {

// Returns an empty array when the file cannot be opened, which callers notice through their own
// checks on the content.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The hash is only a new algorithm number in the rule file: a plan with it
// and a plan of the older measures both come back byte for byte.
TEST_F(ImageConditionTest, PlansWithAndWithoutTheHashMeasureRoundTripByteForByte)
{
    const QByteArray fixture = FileBytes(QStringLiteral(KORVANE_TEST_FIXTURES "/core/plan.xml"));
    ASSERT_FALSE(fixture.isEmpty());
    const QString reference = PictureFile(REFERENCE);
    // Builds a rule with a picture condition and a QR-code condition exactly as the plan is saved,
    // down to the indentation, the order of the fields and the six decimals of the threshold. The
    // text is compared byte for byte later, so a change in how plans are written has to be
    // repeated here. The path is inserted as it is and must not contain characters that XML
    // escapes.
    const auto pictureRule = [&reference](int algorithm, const char* threshold) {
        return QByteArray("        <item>\n"
                          "            <value>\n"
                          "                <Name>广告图片</Name>\n"
                          "                <Conditions>\n"
                          "                    <item>\n"
                          "                        <value>\n"
                          "                            <Name>图片条件</Name>\n"
                          "                            <Path>") +
               reference.toUtf8() +
               QByteArray("</Path>\n"
                          "                            <Algorithm>") +
               QByteArray::number(algorithm) +
               QByteArray("</Algorithm>\n"
                          "                            <IgnoreSize>0</IgnoreSize>\n"
                          "                            <Threshold>") +
               threshold +
               QByteArray("</Threshold>\n"
                          "                        </value>\n"
                          "                    </item>\n"
                          "                    <item>\n"
                          "                        <value>\n"
                          "                            <Name>二维码条件</Name>\n"
                          "                            <Keyword>\n"
                          "                                <IsRegex>0</IsRegex>\n"
                          "                                <IgnoreCase>0</IgnoreCase>\n"
                          "                                <Text>qun</Text>\n"
                          "                            </Keyword>\n"
                          "                        </value>\n"
                          "                    </item>\n"
                          "                </Conditions>\n"
                          "                <ForceToConfirm>1</ForceToConfirm>\n"
                          "                <TrigCount>2</TrigCount>\n"
                          "            </value>\n"
                          "        </item>\n");
    };
    // The new rule goes directly behind this opening tag and so becomes the first in the list,
    // where front() finds it below. The line break is part of the pattern, so the fixture needs
    // plain \n line ends.
    const QByteArray rulesStart("    <IllegalRules>\n");
    ASSERT_TRUE(fixture.contains(rulesStart));
    const struct {
        const char* name;
        int algorithm;
        const char* threshold;
    } cases[] = {
        {"perceptual hash", CImageParam::PERCEPTUAL_HASH, "10.000000"},
        {"template matching", CImageParam::MATCH_TEMPLATE, "0.050000"},
    };
    for (const auto& c : cases) {
        QByteArray text = fixture;
        text.replace(rulesStart, rulesStart + pictureRule(c.algorithm, c.threshold));
        const QString written = m_dir.filePath(QStringLiteral("written.xml"));
        WriteFile(written, text);

        MessageRecorder messages;  // the fixture's condition of an unknown type
        CKVNCoreConfig plan("Plan");
        ASSERT_TRUE(plan.Load(written)) << c.name;
        // Six rules from the fixture and the one inserted above. The ASSERT also guards the
        // front() calls that follow.
        ASSERT_EQ(plan.m_illegalRules->size(), 7u) << c.name;
        const auto* picture =
            dynamic_cast<const CImageParam*>(plan.m_illegalRules->front().m_conditions.front().get());
        ASSERT_NE(picture, nullptr) << c.name;
        EXPECT_EQ(picture->m_algorithm, c.algorithm) << c.name;
        // Loading the plan has loaded the reference as well, so the path survived the trip through
        // the file.
        EXPECT_FALSE(picture->m_image.empty()) << c.name;
        ASSERT_NE(dynamic_cast<const CQRCodeParam*>(plan.m_illegalRules->front().m_conditions.back().get()), nullptr);

        // Saved under a second name, so the plan that was loaded stays as it was.
        const QString saved = m_dir.filePath(QStringLiteral("saved.xml"));
        ASSERT_TRUE(plan.Save(saved)) << c.name;
        // The comparison is with the text that was loaded and includes the parts of the fixture
        // this test does not touch.
        EXPECT_EQ(FileBytes(saved).toStdString(), text.toStdString()) << c.name;
    }
}
