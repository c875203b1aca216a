#include <core/ImageCache.h>

#include <core/ImageDownloadWatch.h>
#include <core/PerceptualHash.h>
#include <core/QRCodeReader.h>

#include <helper/AtomicFile.h>
#include <helper/FileHelper.h>
#include <helper/HTTPHelper.h>
#include <helper/ImageHelper.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// An address whose last segment is empty ("http://host/?id=1") gets the bare
// name ".jpg", which every such address would share.
bool NamesOnePicture(const QString& fileName)
{
    return fileName.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) != 0;
}

bool IsSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The host says the picture is not there, or not for us, and will not be:
// asking again brings nothing. "Try later" answers (408, 429) are no such
// answer, any more than a host in trouble (5xx).
bool IsGone(int status)
{
    return status == 403 || status == 404 || status == 410;
}

bool Decode(const QByteArray& bytes, cv::Mat& img)
{
    return ReadImage(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), img);
}

}  // namespace

const QString CImageCache::CACHE_PATH = QStringLiteral("ImageCache/");

CImageCache::CImageCache() : CImageCache(CACHE_PATH, CLEAN_PERIOD) {}

CImageCache::CImageCache(const QString& folder, std::chrono::milliseconds cleanPeriod)
    : m_folder(WithTrailingSlash(folder)), m_cleanPeriod(cleanPeriod)
{
    m_cleanThread = std::thread(&CImageCache::CleanThread, this);
}

CImageCache::~CImageCache()
{
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stopFlag = true;
    }
    m_stopSignal.notify_all();
    m_cleanThread.join();
}

bool CImageCache::GetImage(const QString& url, cv::Mat& img)
{
    img.release();
    const QString name = GetImageName(url);
    if (!NamesOnePicture(name))
        return false;
    const QString path = m_folder + name;

    // Opening instead of testing for the file first: the cleaning may delete
    // it in between, and an open file stays readable to its end.
    QFile cached(path);
    if (cached.open(QIODevice::ReadOnly))
        return Decode(cached.readAll(), img);

    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_factsLock);
        if (m_unavailable.count(url) != 0)
            return false;
        generation = m_generation;
    }
    if (CImageDownloadWatch::MissedBefore(url))
        return false;
    QByteArray bytes;
    int status = 0;
    // A connection that fails answers REQUEST_OK with no body, and a picture
    // host that fails answers with an error page; caching either would hide
    // the picture until the next cleaning.
    const HTTPRequestResult result = HTTPGetRaw(url, &bytes, nullptr, &status);
    // A host that says the picture is gone has answered: the item is judged
    // without it, as without a picture that does not decode. Reading its
    // thread again every pass would not bring it back, nor would every
    // picture rule asking for it again.
    if (result == REQUEST_OK && IsGone(status)) {
        RememberUnavailable(url, generation);
        return false;
    }
    if (result != REQUEST_OK || bytes.isEmpty() || !IsSuccess(status)) {
        CImageDownloadWatch::Report(url, result == REQUEST_TIMEOUT ? CImageDownloadWatch::DOWNLOAD_TIMED_OUT
                                                                   : CImageDownloadWatch::DOWNLOAD_FAILED);
        return false;
    }
    // Bytes that do not decode are not kept either: they may be a page the
    // host sent in the picture's place. The picture may come after the
    // cleaning, not sooner.
    if (!Decode(bytes, img)) {
        RememberUnavailable(url, generation);
        return false;
    }
    Store(path, bytes);
    return true;
}

void CImageCache::RememberUnavailable(const QString& url, uint64_t generation)
{
    std::lock_guard<std::mutex> lock(m_factsLock);
    if (generation == m_generation)
        m_unavailable.insert(url);
}

template <class Fact, class Work>
bool CImageCache::Derived(const QString& url, std::optional<Fact> PictureFacts::*fact, const Work& work, Fact& value)
{
    const QString name = GetImageName(url);
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_factsLock);
        const auto it = m_facts.find(name);
        if (it != m_facts.end() && it->second.*fact) {
            value = *(it->second.*fact);
            return true;
        }
        generation = m_generation;
    }
    // Outside the lock: decoding a picture takes milliseconds, and two
    // workers that work out the same fact at once only agree.
    cv::Mat picture;
    if (!GetImage(url, picture))
        return false;
    value = work(picture);
    std::lock_guard<std::mutex> lock(m_factsLock);
    // A cleaning since the picture was had: its name may stand for another
    // picture now.
    if (generation == m_generation)
        m_facts[name].*fact = value;
    return true;
}

bool CImageCache::GetImageHash(const QString& url, uint64_t& hash)
{
    return Derived(url, &PictureFacts::hash, &PerceptualHash, hash);
}

bool CImageCache::GetQRCodes(const QString& url, std::vector<QString>& texts)
{
    return Derived(url, &PictureFacts::qrCodes, &ReadQRCodes, texts);
}

std::optional<std::vector<QString>> CImageCache::RememberedQRCodes(const QString& url) const
{
    std::lock_guard<std::mutex> lock(m_factsLock);
    const auto it = m_facts.find(GetImageName(url));
    return it == m_facts.end() ? std::nullopt : it->second.qrCodes;
}

void CImageCache::Store(const QString& path, const QByteArray& bytes) const
{
    if (!CreateDir(m_folder))
        return;
    // A file that cannot be written costs a download next time, nothing more.
    // The cleaning empties the folder, leftover temporaries included; a sweep
    // of it for every picture would read thousands of names each time.
    WriteFileAtomically(path, bytes, 0, false);
}

void CImageCache::CleanThread()
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    while (!m_stopSignal.wait_for(lock, m_cleanPeriod, [this] { return m_stopFlag; })) {
        lock.unlock();
        CleanFolder();
        lock.lock();
    }
}

void CImageCache::CleanFolder()
{
    // Every file goes, whatever its age; one still being read survives until
    // the next cleaning only where the platform refuses to delete it.
    QDir folder(m_folder);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        folder.remove(entry);
    // What was worked out of the pictures goes with them: the next picture
    // under a name may be another one. So do the pictures that could not be
    // had; and whatever was being worked out or found missing meanwhile is
    // dropped when it comes, being of the period before.
    std::lock_guard<std::mutex> lock(m_factsLock);
    m_facts.clear();
    m_unavailable.clear();
    ++m_generation;
}

template class Singleton<CImageCache>;
