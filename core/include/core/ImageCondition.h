#pragma once
// An item matches when one of the pictures it shows resembles the rule's
// reference picture by one of five measures.

#include <core/Condition.h>

#include <forumlink/Singleton.h>

#include <QString>

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <vector>

class CImageParam : public CConditionParam {
public:
    enum Algorithm {
        EQUAL = 0,           // the same pixels; matches when the result > 0.99
        PSNR = 1,            // decibels; matches when > m_threshold
        SSIM = 2,            // mean structural similarity; matches when > m_threshold
        MATCH_TEMPLATE = 3,  // smallest normalised squared difference; matches when < m_threshold
        PERCEPTUAL_HASH = 4, // Hamming distance of perceptual hashes; matches when <= m_threshold
    };
    // The threshold the editor proposes for PERCEPTUAL_HASH: re-encoded,
    // scaled, slightly cropped and watermarked copies lie within it.
    static constexpr double DEFAULT_HASH_DISTANCE = 10.0;

    CImageParam();

    QString m_imagePath;
    int m_algorithm = PSNR;
    // Used as a bool, PSNR and SSIM only: the larger picture is scaled to the
    // size of the smaller before comparing.
    int m_ignoreSize = 0;
    double m_threshold = 35.0;
    // The reference picture as UpdateImage loaded it: BGR for EQUAL, gray for
    // the other measures. Shared by copies and never written while matching.
    cv::Mat m_image;
    // The reference's perceptual hashes (ReferenceHashes), worked out with
    // m_image whatever the measure; never written to XML.
    std::vector<uint64_t> m_hashes;
};

class CImageCondition : public CCondition, public Singleton<CImageCondition> {
    friend class Singleton<CImageCondition>;

public:
    static QString Name() { return QStringLiteral("图片条件"); }

    // Results of CompareImage that are no measurement; they never match.
    static constexpr double NO_PICTURE = -1.0;         // either picture is empty
    static constexpr double TOO_NARROW = -2.0;         // PSNR, SSIM, template: under MIN_COMPARED_WIDTH
                                                       // (a hash reduces every picture to one size)
    static constexpr double UNKNOWN_ALGORITHM = -3.0;
    static constexpr int MIN_COMPARED_WIDTH = 30;
    // PSNR of identical pictures; template matching of a reference larger
    // than the picture in either dimension.
    static constexpr double PSNR_IDENTICAL = 999999.0;
    static constexpr double TEMPLATE_DOES_NOT_FIT = 999999.0;

    // (Re)loads m_image from m_imagePath. A file that does not load shows
    // "加载图片失败：" + path and leaves m_image empty.
    static void UpdateImage(CImageParam& param);
    // The parameter's measure on img, an 8-bit BGR picture as the cache
    // delivers it. Neither picture is changed.
    static double CompareImage(const CImageParam& param, const cv::Mat& img);
    // Whether a result of CompareImage counts as a resemblance.
    static bool Resembles(const CImageParam& param, double result);

    QString GetDescription(const CConditionParam& param) override;
    // Loads the reference picture too.
    std::unique_ptr<CConditionParam> ReadParam(const tinyxml2::XMLElement* element) override;
    void WriteParam(const CConditionParam& param, tinyxml2::XMLElement* element) override;
    std::unique_ptr<CConditionParam> CloneParam(const CConditionParam& param) override;
    // The three leave pos and length alone.
    bool MatchThread(const CConditionParam& param, const ThreadInfo& thread, int& pos, int& length) override;
    bool MatchPost(const CConditionParam& param, const PostInfo& post, int& pos, int& length) override;
    bool MatchLzl(const CConditionParam& param, const LzlInfo& lzl, int& pos, int& length) override;

private:
    CImageCondition() : CCondition(Name()) {}

    // The first picture of the item that resembles the reference ends the
    // search; a picture that cannot be had or compared is passed over.
    static bool Match(const CImageParam& param, const TBObject& object);
};

// One instance for the whole process, plug-ins included.
extern template class Singleton<CImageCondition>;
