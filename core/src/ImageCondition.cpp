/*
 * Matches a forum item by its pictures: a reference picture loaded from a path is compared with
 * those of a thread, post or sub-post until one is close enough. ReadParam reads the settings and
 * has UpdateImage load and prepare the reference. MatchThread, MatchPost and MatchLzl hand over to
 * Match, which gathers the URLs, gets a hash or a picture for each from CImageCache and lets
 * Resembles judge the result. The prepared picture and hashes live in the parameter, so
 * UpdateImage must have run before Match can succeed.
 */
#include <core/ImageCondition.h>

#include "ParamCast.h"

#include <core/ConditionFields.h>
#include <core/ImageCache.h>
#include <core/PerceptualHash.h>

#include <helper/ImageHelper.h>
#include <helper/PlatformHooks.h>

#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

// Relies on EQUAL and PERCEPTUAL_HASH being the lowest and highest values of the enumeration; an
// algorithm added outside them would be refused.
bool ValidAlgorithm(const int& algorithm)
{
    return algorithm >= CImageParam::EQUAL && algorithm <= CImageParam::PERCEPTUAL_HASH;
}

QString MeasureText(const CImageParam& image)
{
    // Appended for PSNR and SSIM only; the other descriptions leave m_ignoreSize unmentioned.
    const QString sizeNote = image.m_ignoreSize ? QStringLiteral("，忽略尺寸") : QString();
    switch (image.m_algorithm) {
    case CImageParam::EQUAL:
        return QStringLiteral("完全相等");
    case CImageParam::PSNR:
        return QString::asprintf("PSNR > %.5f", image.m_threshold) + sizeNote;
    case CImageParam::SSIM:
        return QString::asprintf("SSIM > %.5f", image.m_threshold) + sizeNote;
    case CImageParam::MATCH_TEMPLATE:
        return QStringLiteral("模板匹配最小差异 < ") + QString::asprintf("%.5f", image.m_threshold);
    case CImageParam::PERCEPTUAL_HASH:
        return QStringLiteral("感知哈希距离 <= ") + QString::asprintf("%.5f", image.m_threshold);
    default:
        return QString();
    }
}

}  // namespace

CImageParam::CImageParam() : CConditionParam(CImageCondition::Name()) {}

void CImageCondition::UpdateImage(CImageParam& param)
{
    cv::Mat loaded;
    if (!ReadImage(param.m_imagePath, loaded)) {
        // With the old picture gone, Match stops at its empty test instead of comparing against a
        // picture from an earlier path.
        param.m_image.release();
        param.m_hashes.clear();
        ShowMessage(QStringLiteral("加载图片失败：") + param.m_imagePath, QString(), MessageIcon::Warning);
        return;
    }
    // Hashed and converted once here rather than for every comparison. A
    // new matrix, so that copies of the parameter keep the picture they had.
    param.m_hashes = ReferenceHashes(loaded);
    // EQUAL keeps the colours, the other algorithms get a grey picture, and the hashes above come
    // from the colour one. Switching m_algorithm to or from EQUAL therefore needs another call, or
    // m_image stays in the former format.
    if (param.m_algorithm != CImageParam::EQUAL) {
        cv::Mat gray;
        cv::cvtColor(loaded, gray, cv::COLOR_BGR2GRAY);
        loaded = gray;
    }
    param.m_image = loaded;
}

bool CImageCondition::Resembles(const CImageParam& param, double result)
{
    // A negative result is no measurement. Without this test, -1 would pass the "less than" checks
    // below: with a threshold of 35, both template matching and the hash distance would count it
    // as a match.
    if (result < 0)
        return false;
    switch (param.m_algorithm) {
    case CImageParam::EQUAL:
        // The threshold plays no part here, although ReadParam fills it in for EQUAL too.
        return result > 0.99;
    case CImageParam::PSNR:
    case CImageParam::SSIM:
        return result > param.m_threshold;
    case CImageParam::MATCH_TEMPLATE:
        return result < param.m_threshold;
    case CImageParam::PERCEPTUAL_HASH:
        return result <= param.m_threshold;
    default:
        return false;
    }
}

bool CImageCondition::Match(const CImageParam& param, const TBObject& object)
{
    // Guards the hash branch as well, which otherwise needs only m_hashes.
    if (param.m_image.empty())
        return false;
    std::vector<QString> urls;
    // The author's portrait is among these URLs, so an item with no picture in its text can still
    // match.
    GetImageUrls(object, urls);
    if (urls.empty())
        return false;
    CImageCache& cache = CImageCache::GetInstance();
    if (param.m_algorithm == CImageParam::PERCEPTUAL_HASH) {
        // The cache remembers each picture's hash: no picture is decoded
        // again for a comparison.
        for (const QString& url : urls) {
            uint64_t hash = 0;
            if (cache.GetImageHash(url, hash) && Resembles(param, HashDistance(param.m_hashes, hash)))
                return true;
        }
        return false;
    }
    for (const QString& url : urls) {
        cv::Mat picture;
        if (cache.GetImage(url, picture) && Resembles(param, CompareImage(param, picture)))
            return true;
    }
    return false;
}

QString CImageCondition::GetDescription(const CConditionParam& param)
{
    const auto* image = ParamAs<CImageParam>(param);
    if (image == nullptr)
        return CCondition::GetDescription(param);
    return QStringLiteral("含有图片\"") + image->m_imagePath + QStringLiteral("\"，") + MeasureText(*image);
}

std::unique_ptr<CConditionParam> CImageCondition::ReadParam(const tinyxml2::XMLElement* element)
{
    auto image = std::make_unique<CImageParam>();
    if (element == nullptr)
        return image;
    image->m_imagePath = ReadField<QString>(*element, "Path", QString());
    image->m_algorithm = ReadField<int>(*element, "Algorithm", CImageParam::PSNR, ValidAlgorithm);
    image->m_ignoreSize = ReadField<int>(*element, "IgnoreSize", 0);
    // Goes with the default algorithm, PSNR: a result of 36 matches, exactly 35 does not.
    image->m_threshold = ReadField<double>(*element, "Threshold", 35.0);
    // Loading a plan loads its reference pictures, and a missing one is
    // reported then, not silently never matched.
    UpdateImage(*image);
    return image;
}

void CImageCondition::WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element)
{
    const auto* image = ParamAs<CImageParam>(param);
    if (image == nullptr || element == nullptr)
        return;
    // Only the path is saved, not the picture; ReadParam loads it again from there. The element
    // names must stay the same in both methods.
    WriteChildOption<QString>(*element, "Path", image->m_imagePath);
    WriteChildOption<int>(*element, "Algorithm", image->m_algorithm);
    WriteChildOption<int>(*element, "IgnoreSize", image->m_ignoreSize);
    WriteChildOption<double>(*element, "Threshold", image->m_threshold);
}

std::unique_ptr<CConditionParam> CImageCondition::CloneParam(const CConditionParam& param)
{
    const auto* image = ParamAs<CImageParam>(param);
    // Copying a cv::Mat shares its pixels, so the clone needs no reload, but writing into m_image
    // in place would change both.
    return image != nullptr ? std::make_unique<CImageParam>(*image) : CCondition::CloneParam(param);
}

bool CImageCondition::MatchThread(const CConditionParam& param, const ThreadInfo& thread, int&, int&)
{
    const auto* image = ParamAs<CImageParam>(param);
    return image != nullptr && Match(*image, thread);
}

bool CImageCondition::MatchPost(const CConditionParam& param, const PostInfo& post, int&, int&)
{
    const auto* image = ParamAs<CImageParam>(param);
    return image != nullptr && Match(*image, post);
}

bool CImageCondition::MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int&, int&)
{
    const auto* image = ParamAs<CImageParam>(param);
    return image != nullptr && Match(*image, lzl);
}

template class Singleton<CImageCondition>;
