// The five measures of the picture condition.

#include <core/ImageCondition.h>
#include <core/PerceptualHash.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Same dimensions, same element type and the same bytes in every row; rows
// may be padded differently (a picture cut out of a larger one).
bool SamePixels(const cv::Mat& a, const cv::Mat& b)
{
    if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type())
        return false;
    const size_t rowBytes = size_t(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y) {
        if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0)
            return false;
    }
    return true;
}

// 8-bit gray; a picture that is gray already is shared, not copied.
std::optional<cv::Mat> Gray(const cv::Mat& picture)
{
    if (picture.depth() != CV_8U)
        return std::nullopt;
    cv::Mat gray;
    switch (picture.channels()) {
    case 1:
        return picture;
    case 3:
        cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
        return gray;
    case 4:
        cv::cvtColor(picture, gray, cv::COLOR_BGRA2GRAY);
        return gray;
    default:
        return std::nullopt;
    }
}

double Psnr(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size())
        return 0.0;
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    difference.convertTo(difference, CV_32F);
    difference = difference.mul(difference);
    const double squares = cv::sum(difference)[0];
    if (squares <= 1e-10)
        return CImageCondition::PSNR_IDENTICAL;
    const double meanSquare = squares / (double(a.channels()) * double(a.total()));
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

double Ssim(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size())
        return 0.0;
    constexpr double C1 = 6.5025;   // (0.01 * 255)^2
    constexpr double C2 = 58.5225;  // (0.03 * 255)^2
    const cv::Size window(11, 11);
    constexpr double SIGMA = 1.5;

    cv::Mat x;
    cv::Mat y;
    a.convertTo(x, CV_32F);
    b.convertTo(y, CV_32F);

    cv::Mat muX;
    cv::Mat muY;
    cv::GaussianBlur(x, muX, window, SIGMA);
    cv::GaussianBlur(y, muY, window, SIGMA);
    const cv::Mat muX2 = muX.mul(muX);
    const cv::Mat muY2 = muY.mul(muY);
    const cv::Mat muXY = muX.mul(muY);

    cv::Mat sigmaX2;
    cv::Mat sigmaY2;
    cv::Mat sigmaXY;
    cv::GaussianBlur(x.mul(x), sigmaX2, window, SIGMA);
    cv::GaussianBlur(y.mul(y), sigmaY2, window, SIGMA);
    cv::GaussianBlur(x.mul(y), sigmaXY, window, SIGMA);
    sigmaX2 -= muX2;
    sigmaY2 -= muY2;
    sigmaXY -= muXY;

    const cv::Mat numerator = (2 * muXY + C1).mul(2 * sigmaXY + C2);
    const cv::Mat denominator = (muX2 + muY2 + C1).mul(sigmaX2 + sigmaY2 + C2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    return cv::mean(map)[0];
}

double SmallestTemplateDifference(const cv::Mat& picture, const cv::Mat& reference)
{
    if (picture.rows < reference.rows || picture.cols < reference.cols)
        return CImageCondition::TEMPLATE_DOES_NOT_FIT;
    cv::Mat differences;
    cv::matchTemplate(picture, reference, differences, cv::TM_SQDIFF_NORMED);
    double smallest = 0.0;
    cv::minMaxLoc(differences, &smallest);
    // A squared difference is never negative, but rounding can put an exact
    // occurrence just below zero, where it would read as "not compared".
    return std::max(smallest, 0.0);
}

double Compare(const CImageParam& param, const cv::Mat& img)
{
    const cv::Mat& reference = param.m_image;
    if (img.empty() || reference.empty())
        return CImageCondition::NO_PICTURE;
    // Raw bytes, no conversion: both are colour pictures.
    if (param.m_algorithm == CImageParam::EQUAL)
        return SamePixels(reference, img) ? 1.0 : 0.0;
    // The hash shrinks every picture to one small size first, so a narrow
    // picture hashes as well as a wide one.
    if (param.m_algorithm == CImageParam::PERCEPTUAL_HASH)
        return HashDistance(param.m_hashes, PerceptualHash(img));
    if (reference.cols < CImageCondition::MIN_COMPARED_WIDTH || img.cols < CImageCondition::MIN_COMPARED_WIDTH)
        return CImageCondition::TOO_NARROW;
    if (param.m_algorithm != CImageParam::PSNR && param.m_algorithm != CImageParam::SSIM &&
        param.m_algorithm != CImageParam::MATCH_TEMPLATE)
        return CImageCondition::UNKNOWN_ALGORITHM;

    // The reference is gray already unless it was loaded for exact equality
    // and the measure changed since.
    const std::optional<cv::Mat> picture = Gray(img);
    const std::optional<cv::Mat> grayReference = Gray(reference);
    if (!picture || !grayReference)
        return CImageCondition::NO_PICTURE;
    if (param.m_algorithm == CImageParam::MATCH_TEMPLATE)
        return SmallestTemplateDifference(*picture, *grayReference);

    // Scaling makes new pictures: the shared reference is only ever read.
    cv::Mat a = *picture;
    cv::Mat b = *grayReference;
    if (param.m_ignoreSize && a.size() != b.size()) {
        cv::Mat scaled;
        if (b.total() < a.total()) {
            cv::resize(a, scaled, b.size(), 0, 0, cv::INTER_LINEAR);
            a = scaled;
        } else {
            cv::resize(b, scaled, a.size(), 0, 0, cv::INTER_LINEAR);
            b = scaled;
        }
    }
    return param.m_algorithm == CImageParam::PSNR ? Psnr(a, b) : Ssim(a, b);
}

}  // namespace

double CImageCondition::CompareImage(const CImageParam& param, const cv::Mat& img)
{
    // OpenCV reports failures (memory above all) by throwing; a picture that
    // cannot be compared is passed over like one that cannot be had.
    try {
        return Compare(param, img);
    } catch (const cv::Exception&) {
        return NO_PICTURE;
    }
}
