// The picture cache against a picture server of our own on 127.0.0.1: one
// download per address, failures that are tried again, bad pictures, many
// threads at once, the cleaning, and the picture condition's downloads.

#include "CoreTestSupport.h"

#include "../support/FullDisk.h"

#include <core/ImageCache.h>
#include <core/ImageCondition.h>
#include <core/ImageDownloadWatch.h>
#include <core/PerceptualHash.h>

#include <helper/HTTPHelper.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace core_test;
using namespace std::chrono_literals;

namespace {

// The extension picks the format. PNG, the default, keeps each pixel exactly, which the tests that
// compare pixels rely on. A failed encoding is reported without ending the test, since a function
// that returns a value cannot use the ASSERT macros.
std::string Encoded(const cv::Mat& picture, const char* extension = ".png")
{
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Noise does not compress: a large file takes long enough to write that a
// reader racing a writer would catch it half-written.
cv::Mat Noise(int width, int height, uint64_t seed)
{
    // OpenCV takes rows before columns here, whereas cv::Size in the tests takes the width first.
    cv::Mat picture(height, width, CV_8UC3);
    // The same seed gives the same picture again, and the tests use different seeds where pictures
    // must differ.
    cv::RNG rng(seed);
    // The upper bound is exclusive, so the values run from 0 to 255.
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

// A PNG that declares a size and holds nothing else.
std::string PngHeader(uint32_t width, uint32_t height)
{
    std::string png("\x89PNG\r\n\x1A\n", 8);
    // The explicit length keeps the zero bytes, at which a plain C string would end. The 0x0D
    // announces thirteen bytes of content: four for the width, four for the height and the five
    // added last.
    png += std::string("\0\0\0\x0D", 4) + "IHDR";
    // Writes the highest byte first, as PNG requires: 20000 is 0x4E20 and becomes 00 00 4E 20.
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png += char((value >> shift) & 0xFF);
    png += std::string("\x08\x02\0\0\0", 5) + std::string(4, '\0');
    return png;
}

// Serves fixed bytes by path, counts the requests for each path, and holds
// requests under /hold/ until it is destroyed.
class PictureServer {
public:
    PictureServer()
    {
        // Registered before the general pattern below, because the server takes the first handler
        // that matches and .* would match these paths too.
        m_server.Get(R"(/hold/.*)", [this](const httplib::Request& request, httplib::Response&) {
            Count(request.path);
            // Count takes the same lock, so it has to return before this line. The wait then gives
            // the lock up, so Serve, Requests and the other handlers are not blocked by a held
            // request.
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait_for(lock, 30s, [this] { return m_released; });
        });
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // The path comes without the query, so /?id=1 and /?id=2 are both counted under /.
            // Requests for unknown paths count as well.
            Count(request.path);
            std::lock_guard<std::mutex> lock(m_lock);
            const auto it = m_pictures.find(request.path);
            if (it == m_pictures.end()) {
                response.status = 404;
                return;
            }
            // The type is the same whatever the bytes are, so PNG files and the HTML page also go
            // out labelled as JPEG.
            response.set_content(it->second, "image/jpeg");
        });
        // The system picks a free port, so test programs running side by side do not collide.
        // Binding here, before the thread starts, means that the port is known when the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Without this wait a test could send its first request, or the destructor could call
        // stop, before the server is listening.
        while (!m_server.is_running())
            std::this_thread::yield();
    }

    // The order counts: held handlers are released first, as one still waiting could delay the
    // shutdown by up to 30 seconds. Then stop makes the listening call return, and only after that
    // can the join succeed.
    ~PictureServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
        m_server.stop();
        m_thread.join();
    }

    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    // Replaces what the path had before and leaves its request count alone, so a test can change a
    // picture halfway through and still tell whether it was fetched again.
    void Serve(const std::string& path, std::string bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pictures[path] = std::move(bytes);
    }

    // Gives 0 for a path that was not asked for. The path must be given without a query, as that
    // is how requests are counted.
    int Requests(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_requests.find(path);
        return it == m_requests.end() ? 0 : it->second;
    }

    int AllRequests() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int all = 0;
        for (const auto& entry : m_requests)
            all += entry.second;
        return all;
    }

    QString Url(const std::string& pathAndQuery) const
    {
        return QString::fromStdString("http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery);
    }

private:
    // Takes the lock itself, so a handler must call it before locking; the mutex is not recursive.
    void Count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_requests[path];
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards the release flag and both maps, which the test and the server's threads use at the
    // same time. It is mutable so that the const readers can lock it.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
    std::map<std::string, std::string> m_pictures;
    std::map<std::string, int> m_requests;
};

// Hidden files are listed too, so a temporary file with a leading dot would not escape the checks.
// A folder that does not exist gives an empty list.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected bytes.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A server that never answers costs this long instead of ten seconds.
class ShortTimeLimit {
public:
    // The old limit is read before the new one is set, so the destructor can put it back for the
    // tests that follow in the same process.
    ShortTimeLimit() : m_previous(GetHTTPTimeLimit()) { SetHTTPTimeLimit(300); }
    ~ShortTimeLimit() { SetHTTPTimeLimit(m_previous); }
    ShortTimeLimit(const ShortTimeLimit&) = delete;
    ShortTimeLimit& operator=(const ShortTimeLimit&) = delete;

private:
    int m_previous;
};

class ImageCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only the path is made here and not the folder, so the tests start without a cache
        // folder.
        m_folder = m_dir.filePath(QStringLiteral("ImageCache"));
    }

    // A cache that never cleans while the test runs.
    std::unique_ptr<CImageCache> NewCache() { return std::make_unique<CImageCache>(m_folder, 1h); }

    // Declared first and so destroyed last: the server has stopped before the folder is removed.
    QTemporaryDir m_dir;
    QString m_folder;
    PictureServer m_server;
};

}  // namespace

TEST_F(ImageCacheTest, DownloadsAPictureOnceAndReadsTheFileAfterwards)
{
    const std::string first = Encoded(Noise(64, 48, 1));
    m_server.Serve("/forum/pic/a.png", first);
    const auto cache = NewCache();

    cv::Mat picture;
    ASSERT_TRUE(cache->GetImage(m_server.Url("/forum/pic/a.png"), picture));
    EXPECT_EQ(picture.type(), CV_8UC3);
    EXPECT_EQ(picture.size(), cv::Size(64, 48));
    // The file name is the last part of the address with .jpg added, even if it has an extension
    // already: a.png becomes a.png.jpg.
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/a.png.jpg")), QByteArray::fromStdString(first))
        << "the downloaded bytes are kept unchanged";

    // The server's picture changes; the cached one is what counts until the
    // folder is emptied.
    m_server.Serve("/forum/pic/a.png", Encoded(Noise(32, 32, 2)));
    // The server now holds a 32 by 32 picture, so getting 64 by 48 shows that the file was read.
    ASSERT_TRUE(cache->GetImage(m_server.Url("/forum/pic/a.png"), picture));
    EXPECT_EQ(picture.size(), cv::Size(64, 48));
    EXPECT_EQ(m_server.Requests("/forum/pic/a.png"), 1);
    EXPECT_EQ(FilesIn(m_folder), QStringList{QStringLiteral("a.png.jpg")}) << "no temporary file is left";
}

// A picture that cannot be kept is still judged; what is left in the folder
// is nothing, never an empty file that would read as a bad picture until the
// next cleaning.
TEST_F(ImageCacheTest, OnAFullDiskThePictureIsUsedAndNothingIsKept)
{
    FullDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a tmpfs here";
    const QString folder = disk.Path(QStringLiteral("ImageCache"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(disk.Fill());
    m_server.Serve("/forum/pic/small.png", Encoded(Noise(8, 8, 3)));
    CImageCache cache(folder, 1h);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        cv::Mat picture;
        ASSERT_TRUE(cache.GetImage(m_server.Url("/forum/pic/small.png"), picture)) << attempt;
        EXPECT_EQ(picture.size(), cv::Size(8, 8));
        EXPECT_EQ(m_server.Requests("/forum/pic/small.png"), attempt);
        EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(ImageCacheTest, AFailedDownloadLeavesNoFileAndIsTriedAgain)
{
    ShortTimeLimit limit;
    m_server.Serve("/forum/pic/empty.jpg", std::string());
    const auto cache = NewCache();
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"no answer in time", "/hold/slow.jpg"},
        {"an answer without a body", "/forum/pic/empty.jpg"},
    };
    for (const auto& c : cases) {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // The picture starts out with content, so finding it empty afterwards proves that a
            // failed call clears it.
            cv::Mat picture(2, 2, CV_8UC3);
            EXPECT_FALSE(cache->GetImage(m_server.Url(c.path), picture)) << c.name;
            EXPECT_TRUE(picture.empty()) << c.name;
            // The count rises with each attempt, so a failure is not remembered. A held request
            // counts too, since the server counts it before it waits.
            EXPECT_EQ(m_server.Requests(c.path), attempt) << c.name;
        }
    }
    cv::Mat picture;
    // Nothing is expected to listen on port 1, so the connection is refused at once. This is the
    // third kind of failure, next to silence and an empty body.
    EXPECT_FALSE(cache->GetImage(QStringLiteral("http://127.0.0.1:1/forum/pic/refused.jpg"), picture));
    EXPECT_TRUE(FilesIn(m_folder).isEmpty());
}

// An error page is no picture, even when its bytes would decode as one:
// nothing is kept. A host that says the picture is gone is believed until the
// cleaning, without a report (its thread would be read again every pass); a
// host that says "later", or is in trouble, is reported and asked again, and
// the picture is had once the host serves it.
TEST_F(ImageCacheTest, ErrorAnswersAreNotCachedAndOnlyGoneOnesAreNotAskedAgain)
{
    const std::string picture = Encoded(Noise(40, 30, 5));
    httplib::Server errors;
    std::atomic<bool> healed{false};
    std::mutex lock;
    std::map<std::string, int> requests;
    // "/forum/pic/404.png" answers 404 until the host is healed.
    errors.Get(R"(/forum/pic/(\d+)\.png)", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++requests[request.path];
        }
        response.status = healed ? 200 : std::stoi(request.matches[1].str());
        // A host's error page that happens to be a picture (a "picture
        // removed" placeholder) must not pass for the picture either.
        response.set_content(picture, "image/png");
    });
    const int port = errors.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { errors.listen_after_bind(); });
    while (!errors.is_running())
        std::this_thread::yield();
    const auto path = [](int status) { return "/forum/pic/" + std::to_string(status) + ".png"; };
    const auto url = [&](int status) {
        return QStringLiteral("http://127.0.0.1:%1").arg(port) + QString::fromStdString(path(status));
    };
    const auto requestsOf = [&](int status) {
        std::lock_guard<std::mutex> guard(lock);
        return requests[path(status)];
    };

    const auto cache = NewCache();
    const struct {
        int status;
        CImageDownloadWatch::Missed missed;
    } cases[] = {
        {403, CImageDownloadWatch::NOTHING_MISSED},  {404, CImageDownloadWatch::NOTHING_MISSED},
        {410, CImageDownloadWatch::NOTHING_MISSED},  {408, CImageDownloadWatch::DOWNLOAD_FAILED},
        {429, CImageDownloadWatch::DOWNLOAD_FAILED}, {500, CImageDownloadWatch::DOWNLOAD_FAILED},
        {503, CImageDownloadWatch::DOWNLOAD_FAILED},
    };
    for (const auto& c : cases) {
        const CImageDownloadWatch watch;
        cv::Mat img(2, 2, CV_8UC3);
        EXPECT_FALSE(cache->GetImage(url(c.status), img)) << c.status;
        EXPECT_TRUE(img.empty()) << c.status;
        EXPECT_EQ(requestsOf(c.status), 1) << c.status;
        EXPECT_TRUE(FilesIn(m_folder).isEmpty()) << c.status;
        EXPECT_EQ(watch.Worst(), c.missed) << c.status;
    }

    healed = true;
    QStringList kept;
    for (const auto& c : cases) {
        const bool gone = c.missed == CImageDownloadWatch::NOTHING_MISSED;
        const CImageDownloadWatch watch;
        cv::Mat img;
        EXPECT_EQ(cache->GetImage(url(c.status), img), !gone) << c.status;
        EXPECT_EQ(requestsOf(c.status), gone ? 1 : 2) << c.status;
        EXPECT_EQ(watch.Worst(), CImageDownloadWatch::NOTHING_MISSED) << c.status;
        if (gone)
            continue;
        EXPECT_EQ(img.size(), cv::Size(40, 30)) << c.status;
        EXPECT_TRUE(cache->GetImage(url(c.status), img)) << c.status;
        EXPECT_EQ(requestsOf(c.status), 2) << c.status << ": a good answer is kept";
        kept << QString::number(c.status) + QStringLiteral(".png.jpg");
    }
    kept.sort();
    EXPECT_EQ(FilesIn(m_folder), kept);

    errors.stop();
    serving.join();
}

TEST_F(ImageCacheTest, BadPicturesFailWithoutCrashing)
{
    m_server.Serve("/forum/pic/page.jpg", "<html><body>404 Not Found</body></html>");
    m_server.Serve("/forum/pic/huge.png", PngHeader(20000, 20000));
    m_server.Serve("/forum/pic/zero.png", PngHeader(0, 0));
    m_server.Serve("/forum/pic/dot.png", Encoded(cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3))));
    const auto cache = NewCache();

    for (const char* path : {"/forum/pic/page.jpg", "/forum/pic/huge.png", "/forum/pic/zero.png"}) {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const CImageDownloadWatch watch;
            cv::Mat picture;
            EXPECT_FALSE(cache->GetImage(m_server.Url(path), picture)) << path;
            EXPECT_TRUE(picture.empty()) << path;
            // The host answered: the item is judged without the picture.
            EXPECT_EQ(watch.Worst(), CImageDownloadWatch::NOTHING_MISSED) << path;
        }
        // Undecodable bytes are not kept: they may be a page sent in the
        // picture's place. Nor is the address asked for again before the
        // cleaning: every picture rule would download them once more.
        EXPECT_EQ(m_server.Requests(path), 1) << path;
    }
    EXPECT_TRUE(FilesIn(m_folder).isEmpty()) << FilesIn(m_folder).join(QLatin1Char(',')).toStdString();

    cv::Mat dot;
    ASSERT_TRUE(cache->GetImage(m_server.Url("/forum/pic/dot.png"), dot));
    EXPECT_EQ(dot.size(), cv::Size(1, 1));
    EXPECT_EQ(dot.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));

    // Without a file name every such address would share the file ".jpg".
    m_server.Serve("/", Encoded(Noise(40, 40, 3)));
    cv::Mat picture;
    EXPECT_FALSE(cache->GetImage(m_server.Url("/?id=1"), picture));
    EXPECT_FALSE(cache->GetImage(m_server.Url("/?id=2"), picture));
    EXPECT_EQ(m_server.Requests("/"), 0);
    EXPECT_FALSE(FilesIn(m_folder).contains(QStringLiteral(".jpg")));
}

TEST_F(ImageCacheTest, ThreadsAskingForOnePictureAtOnceAllGetItWhole)
{
    const std::string bytes = Encoded(Noise(640, 480, 4));
    m_server.Serve("/forum/pic/big.png", bytes);
    const auto cache = NewCache();
    const QString url = m_server.Url("/forum/pic/big.png");

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                cv::Mat picture;
                // The size is checked as well as the result, so a call that succeeds with the
                // wrong picture counts as a failure. Each round starts with an empty picture of
                // its own.
                if (!cache->GetImage(url, picture) || picture.size() != cv::Size(640, 480))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(FilesIn(m_folder), QStringList{QStringLiteral("big.png.jpg")});
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/big.png.jpg")), QByteArray::fromStdString(bytes));
    // Eight threads make 40 calls. Once a thread's first call has returned the file exists, so its
    // other four calls read it, which leaves at most one download per thread.
    EXPECT_LE(m_server.Requests("/forum/pic/big.png"), 8) << "at most each thread's first call downloads";
}

TEST_F(ImageCacheTest, TheCleaningEmptiesTheFolderAndPicturesAreDownloadedAgain)
{
    m_server.Serve("/forum/pic/a.png", Encoded(Noise(40, 40, 5)));
    m_server.Serve("/forum/pic/page.jpg", "<html><body>no picture</body></html>");
    CImageCache cache(m_folder, 20ms);
    cv::Mat picture;
    ASSERT_TRUE(cache.GetImage(m_server.Url("/forum/pic/a.png"), picture));
    // Not there, and no picture: tried again after the cleaning.
    EXPECT_FALSE(cache.GetImage(m_server.Url("/forum/pic/gone.png"), picture));
    EXPECT_FALSE(cache.GetImage(m_server.Url("/forum/pic/page.jpg"), picture));
    // Everything goes, not only the cache's own files.
    for (const char* name : {"left-by-an-earlier-run.jpg", ".hidden"}) {
        QFile file(m_folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!FilesIn(m_folder).isEmpty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(FilesIn(m_folder).isEmpty());

    ASSERT_TRUE(cache.GetImage(m_server.Url("/forum/pic/a.png"), picture));
    EXPECT_EQ(m_server.Requests("/forum/pic/a.png"), 2);
    m_server.Serve("/forum/pic/gone.png", Encoded(Noise(20, 20, 6)));
    m_server.Serve("/forum/pic/page.jpg", Encoded(Noise(20, 20, 7)));
    for (const char* path : {"/forum/pic/gone.png", "/forum/pic/page.jpg"}) {
        EXPECT_TRUE(cache.GetImage(m_server.Url(path), picture)) << path;
        EXPECT_EQ(m_server.Requests(path), 2) << path;
    }
}

// What was worked out of a picture lives as long as its file: after the
// cleaning the picture under that address may be another one.
TEST_F(ImageCacheTest, TheCleaningForgetsTheHashesAndCodesOfThePictures)
{
    const cv::Mat first = Noise(64, 48, 6);
    const cv::Mat second = Noise(64, 48, 7);
    ASSERT_NE(PerceptualHash(first), PerceptualHash(second));
    m_server.Serve("/forum/pic/facts.png", Encoded(first));
    CImageCache cache(m_folder, 20ms);
    const QString url = m_server.Url("/forum/pic/facts.png");
    uint64_t hash = 0;
    ASSERT_TRUE(cache.GetImageHash(url, hash));
    EXPECT_EQ(hash, PerceptualHash(first));
    std::vector<QString> codes{QStringLiteral("stale")};
    ASSERT_TRUE(cache.GetQRCodes(url, codes));
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(cache.RememberedQRCodes(url), std::optional<std::vector<QString>>(std::vector<QString>{}));

    m_server.Serve("/forum/pic/facts.png", Encoded(second));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (hash != PerceptualHash(second) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(cache.GetImageHash(url, hash));
    }
    EXPECT_EQ(hash, PerceptualHash(second));
    EXPECT_GE(m_server.Requests("/forum/pic/facts.png"), 2);
}

// A hash worked out from a picture had before a cleaning belongs to the
// period before: kept after it, it would stand for whatever picture comes
// under that name next, without a download.
TEST_F(ImageCacheTest, AHashWorkedOutAcrossACleaningIsNotKept)
{
    const cv::Mat first = Noise(64, 48, 8);
    const cv::Mat second = Noise(64, 48, 9);
    ASSERT_NE(PerceptualHash(first), PerceptualHash(second));
    // A folder holds the picture's file name, so the picture is never kept
    // as a file and every hash not remembered costs a download; the cleaning
    // leaves folders alone.
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/late.png.jpg")));

    // The first download is held until the test has seen a cleaning.
    httplib::Server host;
    std::mutex lock;
    std::condition_variable changed;
    int requests = 0;
    bool released = false;
    std::string served = Encoded(first);
    host.Get("/forum/pic/late.png", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> guard(lock);
        ++requests;
        // What the host served when asked, whenever the answer goes.
        const std::string bytes = served;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        response.set_content(bytes, "image/png");
    });
    const int port = host.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { host.listen_after_bind(); });
    while (!host.is_running())
        std::this_thread::yield();
    const QString url = QStringLiteral("http://127.0.0.1:%1/forum/pic/late.png").arg(port);

    CImageCache cache(m_folder, 20ms);
    uint64_t hash = 0;
    std::thread worker([&] { EXPECT_TRUE(cache.GetImageHash(url, hash)); });
    bool arrived = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived = changed.wait_for(guard, 10s, [&] { return requests == 1; });
    }
    // A file of the test's own goes with the next cleaning.
    const QString marker = m_folder + QStringLiteral("/marker");
    bool cleaned = false;
    if (QFile file(marker); arrived && file.open(QIODevice::WriteOnly)) {
        file.close();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (QFile::exists(marker) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        cleaned = !QFile::exists(marker);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        served = Encoded(second);
        changed.notify_all();
    }
    worker.join();
    const uint64_t before = hash;
    // Another picture under that address now: its hash is worked out afresh.
    uint64_t after = 0;
    const bool had = cache.GetImageHash(url, after);
    host.stop();
    serving.join();

    ASSERT_TRUE(arrived) << "the download never came";
    ASSERT_TRUE(cleaned) << "no cleaning while the download was held";
    EXPECT_EQ(before, PerceptualHash(first));
    ASSERT_TRUE(had);
    EXPECT_EQ(after, PerceptualHash(second)) << "the hash of the period before was kept";
    EXPECT_EQ(requests, 2);
}

TEST_F(ImageCacheTest, DestroyingTheCacheDoesNotWaitForTheNextCleaning)
{
    auto cache = std::make_unique<CImageCache>(m_folder, CImageCache::CLEAN_PERIOD);
    std::mutex lock;
    std::condition_variable done;
    bool destroyed = false;
    std::thread destroyer([&] {
        // Destroyed on a thread of its own so that the test can put a time limit on it. Called
        // directly, a destructor that hangs would hang the test without a message.
        cache.reset();
        std::lock_guard<std::mutex> guard(lock);
        destroyed = true;
        done.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate also covers a destruction that finished before the wait began, whose
        // notification nobody heard.
        EXPECT_TRUE(done.wait_for(guard, 10s, [&] { return destroyed; }))
            << "the cleaning thread sleeps through its 30 minutes";
    }
    // Needed after a failed wait too: the thread uses the locals above, and destroying a joinable
    // thread ends the program.
    destroyer.join();
}

namespace {

// The picture condition downloads through the process-wide cache, whose
// folder lies in the working directory.
class ImageConditionDownloadTest : public ImageCacheTest {
protected:
    void SetUp() override
    {
        ImageCacheTest::SetUp();
        m_previous = QDir::currentPath();
        // The cache path is relative, so from here on it lies inside this test's temporary folder.
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    // Leaves the temporary folder before it is deleted, since the fixture's members are destroyed
    // after this.
    void TearDown() override { QDir::setCurrent(m_previous); }

    CImageParam Reference(const cv::Mat& picture, int algorithm, double threshold)
    {
        CImageParam param;
        param.m_imagePath = m_dir.filePath(QStringLiteral("reference.png"));
        QFile file(param.m_imagePath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(Encoded(picture)));
        // Closing writes out what is still buffered, so UpdateImage reads a complete file from the
        // path set above.
        file.close();
        param.m_algorithm = algorithm;
        param.m_threshold = threshold;
        CImageCondition::UpdateImage(param);
        return param;
    }

    PostInfo PostOf(const QString& author, const std::string& picturePath) const
    {
        PostInfo post = Post(QStringLiteral("2"),
                             QStringLiteral("<img class=\"BDE_Image\" src=\"") + m_server.Url(picturePath) +
                                 QStringLiteral("\" >"),
                             QStringLiteral("3"), author);
        // The address ends in the author's name without an extension, so the portrait of poster is
        // cached as poster.jpg.
        post.authorPortraitUrl = m_server.Url("/sys/portrait/item/" + author.toStdString());
        return post;
    }

    QString m_previous;
};

}  // namespace

TEST_F(ImageConditionDownloadTest, AConditionWithoutItsPictureDownloadsNothing)
{
    MessageRecorder messages;
    CImageParam param;
    param.m_imagePath = m_dir.filePath(QStringLiteral("missing.png"));
    CImageCondition::UpdateImage(param);
    const cv::Mat reference = Noise(60, 60, 6);
    // The server could deliver the picture, so a count of 0 below means that nothing was asked
    // for.
    m_server.Serve("/forum/pic/spam.png", Encoded(reference));

    int pos = 0;
    int length = 0;
    EXPECT_FALSE(param.MatchPost(PostOf(QStringLiteral("someone"), "/forum/pic/spam.png"), pos, length));
    // Counts all paths together, so it covers the author's portrait as well as the picture in the
    // post.
    EXPECT_EQ(m_server.AllRequests(), 0);
    EXPECT_FALSE(QDir(CImageCache::CACHE_PATH).exists());
}

TEST_F(ImageConditionDownloadTest, EachPictureAndEachAuthorsPortraitIsDownloadedOnce)
{
    const cv::Mat reference = Noise(60, 60, 7);
    const CImageParam param = Reference(reference, CImageParam::EQUAL, 35);
    m_server.Serve("/sys/portrait/item/poster", Encoded(Noise(50, 50, 8), ".jpg"));
    // The four pictures have the reference's size but other seeds, so they can be told from it by
    // their pixels alone.
    for (int i = 0; i < 4; ++i)
        m_server.Serve("/forum/pic/" + std::to_string(i) + ".png", Encoded(Noise(60, 60, 100 + uint64_t(i))));
    m_server.Serve("/forum/pic/spam.png", Encoded(reference));

    int pos = 0;
    int length = 0;
    // Three passes over five posts make fifteen matches, but they name just six addresses: five
    // pictures and one portrait. Each is expected to be requested once, whether or not the post
    // matched.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(param.MatchPost(PostOf(QStringLiteral("poster"), "/forum/pic/" + std::to_string(i) + ".png"),
                                         pos, length));
        }
        EXPECT_TRUE(param.MatchPost(PostOf(QStringLiteral("poster"), "/forum/pic/spam.png"), pos, length));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_server.Requests("/forum/pic/" + std::to_string(i) + ".png"), 1);
    EXPECT_EQ(m_server.Requests("/forum/pic/spam.png"), 1);
    EXPECT_EQ(m_server.Requests("/sys/portrait/item/poster"), 1);
    EXPECT_TRUE(QFile::exists(CImageCache::CACHE_PATH + QStringLiteral("poster.jpg")));
}
