#pragma once
// The pictures an item shows, and the one cache of downloaded pictures that
// the picture condition and the windows that show pictures share.

#include <forumlink/Singleton.h>
#include <forumlink/TBObject.h>

#include <QString>

#include <opencv2/core/mat.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

// Appends the picture addresses of an item in the order it shows them, and
// never clears urls. A thread lists the "bpic" attribute of every picture tag
// of its summary; a post or sub-post the "src" of every tag of the class
// "BDE_Image" (post pictures) or "j_user_sign" (signature pictures) of its
// content, tags of other classes left out. The author's portrait, when the
// item has one, comes last. A tag that spans lines is not found.
void GetImageUrls(const TBObject& object, std::vector<QString>& urls);

// Downloaded pictures, one file per address, named by GetImageName. A file is
// kept as downloaded, whatever its format, until the cleaning thread empties
// the folder (every 30 minutes), so a picture is downloaded at most once per
// address and cleaning period. Any number of threads may call GetImage at
// once: a file is written under a temporary name and renamed into place, so
// no reader ever decodes half a file.
class CImageCache : public Singleton<CImageCache> {
    friend class Singleton<CImageCache>;

public:
    // The process-wide cache lives in this folder of the working directory.
    static const QString CACHE_PATH;  // "ImageCache/"
    static constexpr std::chrono::milliseconds CLEAN_PERIOD = std::chrono::minutes(30);

    // A cache of its own in folder (with or without the trailing "/"),
    // emptied every cleanPeriod; the process-wide instance is
    // CImageCache(CACHE_PATH, CLEAN_PERIOD).
    CImageCache(const QString& folder, std::chrono::milliseconds cleanPeriod);
    // Stops the cleaning thread at once and joins it.
    ~CImageCache() override;

    // The picture at url, decoded as 8-bit BGR; img is emptied first. The
    // cached file when there is one, otherwise a download without a cookie,
    // kept only when the host answered with success and the bytes decode.
    // False when the download fails, brings nothing or an error status, when
    // the bytes do not decode, and for an address without a file name (its
    // file would be shared by every such address).
    //
    // A host's answer that the picture is gone (403, 404, 410) and bytes
    // that do not decode are final until the cleaning: the address is not
    // asked for again meanwhile, and the miss is not reported to the
    // CImageDownloadWatch. Every other failure (no answer, 408, 429, 5xx)
    // is reported, and the next call asks again.
    bool GetImage(const QString& url, cv::Mat& img);

    // The perceptual hash (PerceptualHash.h) of the picture at url, computed
    // once per cached picture and remembered until the cleaning, so that a
    // comparison with a reference costs a Hamming distance. False when the
    // picture cannot be had.
    bool GetImageHash(const QString& url, uint64_t& hash);
    // The texts of the QR codes the picture at url shows (QRCodeReader.h),
    // none when it shows none; decoded once per cached picture and
    // remembered until the cleaning. False when the picture cannot be had.
    bool GetQRCodes(const QString& url, std::vector<QString>& texts);
    // The QR texts remembered for url, without downloading or decoding
    // anything: what the picture conditions already found, for display.
    std::optional<std::vector<QString>> RememberedQRCodes(const QString& url) const;

    // The folder, ending in "/".
    const QString& Folder() const { return m_folder; }

private:
    CImageCache();

    // What was worked out from one cached picture, kept as long as its file.
    struct PictureFacts {
        std::optional<uint64_t> hash;
        std::optional<std::vector<QString>> qrCodes;
    };

    template <class Fact, class Work>
    bool Derived(const QString& url, std::optional<Fact> PictureFacts::*fact, const Work& work, Fact& value);

    void CleanThread();
    void CleanFolder();
    void Store(const QString& path, const QByteArray& bytes) const;
    // url brought no picture and will not before the cleaning; forgotten at
    // once when a cleaning came after `generation`.
    void RememberUnavailable(const QString& url, uint64_t generation);

    const QString m_folder;
    const std::chrono::milliseconds m_cleanPeriod;
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stopFlag = false;  // guarded by m_stopLock
    mutable std::mutex m_factsLock;
    std::map<QString, PictureFacts> m_facts;  // by cache file name; guarded by m_factsLock
    std::set<QString> m_unavailable;          // addresses; guarded by m_factsLock
    // Grows with every cleaning: what was worked out or found missing in an
    // earlier period is not kept. Guarded by m_factsLock.
    uint64_t m_generation = 0;
    std::thread m_cleanThread;
};

// One cache for the whole process, plug-ins included.
extern template class Singleton<CImageCache>;
