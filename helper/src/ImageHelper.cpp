#include <helper/ImageHelper.h>

#include "GifDecoder.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

struct PictureSize {
    int64_t width = 0;
    int64_t height = 0;
};

uint32_t ReadBE16(const uint8_t* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t ReadLE16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t ReadLE24(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

uint32_t ReadLE32(const uint8_t* p)
{
    return ReadLE24(p) | (uint32_t(p[3]) << 24);
}

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t magicSize)
{
    return size >= magicSize && std::equal(magic, magic + magicSize, reinterpret_cast<const char*>(data));
}

std::optional<PictureSize> PngSize(const uint8_t* data, size_t size)
{
    // Signature, then the IHDR chunk, which must come first.
    if (size < 24 || !StartsWith(data + 12, size - 12, "IHDR", 4)) {
        return std::nullopt;
    }
    return PictureSize{ReadBE32(data + 16), ReadBE32(data + 20)};
}

bool IsJpegFrameMarker(uint8_t marker)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureSize> JpegSize(const uint8_t* data, size_t size)
{
    // Walk the marker segments up to the frame header; the size must be
    // declared before the first scan.
    size_t pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) {
            ++pos;   // stray bytes between segments, which libjpeg skips too
            continue;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos;   // fill byte
            continue;
        }
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            continue;   // no length field
        }
        if (marker == 0xD9 || marker == 0xDA || pos + 2 > size) {
            return std::nullopt;
        }
        const size_t length = ReadBE16(data + pos);
        if (length < 2) {
            return std::nullopt;
        }
        if (IsJpegFrameMarker(marker)) {
            if (length < 7 || pos + 7 > size) {
                return std::nullopt;
            }
            return PictureSize{ReadBE16(data + pos + 5), ReadBE16(data + pos + 3)};
        }
        pos += length;
    }
    return std::nullopt;
}

bool IsGif(const uint8_t* data, size_t size)
{
    return StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6);
}

std::optional<PictureSize> GifSize(const uint8_t* data, size_t size)
{
    if (size < 10) {
        return std::nullopt;
    }
    return PictureSize{ReadLE16(data + 6), ReadLE16(data + 8)};
}

std::optional<PictureSize> BmpSize(const uint8_t* data, size_t size)
{
    if (size < 26) {
        return std::nullopt;
    }
    if (ReadLE32(data + 14) == 12) {   // OS/2 core header: 16-bit sizes
        return PictureSize{ReadLE16(data + 18), ReadLE16(data + 20)};
    }
    // Height is negative for top-down pictures.
    const auto width = int32_t(ReadLE32(data + 18));
    const auto height = int32_t(ReadLE32(data + 22));
    return PictureSize{width < 0 ? -int64_t(width) : width, height < 0 ? -int64_t(height) : height};
}

std::optional<PictureSize> WebpSize(const uint8_t* data, size_t size)
{
    if (size < 30 || !StartsWith(data + 8, size - 8, "WEBP", 4)) {
        return std::nullopt;
    }
    const uint8_t* chunk = data + 12;
    const uint8_t* payload = data + 20;
    if (StartsWith(chunk, 4, "VP8 ", 4)) {   // lossy: after frame tag and start code
        return PictureSize{ReadLE16(payload + 6) & 0x3FFF, ReadLE16(payload + 8) & 0x3FFF};
    }
    if (StartsWith(chunk, 4, "VP8L", 4)) {   // lossless: 14-bit sizes minus one
        const uint32_t bits = ReadLE32(payload + 1);
        return PictureSize{int64_t(bits & 0x3FFF) + 1, int64_t((bits >> 14) & 0x3FFF) + 1};
    }
    if (StartsWith(chunk, 4, "VP8X", 4)) {   // extended: 24-bit canvas sizes minus one
        return PictureSize{int64_t(ReadLE24(payload + 4)) + 1, int64_t(ReadLE24(payload + 7)) + 1};
    }
    return std::nullopt;
}

// The size a picture declares, read from its header. Only the formats the
// forum serves are recognised: for any other OpenCV would size the picture
// unchecked (and some of its decoders read whole scientific file formats),
// so they are not decoded at all.
std::optional<PictureSize> DeclaredSize(const uint8_t* data, size_t size)
{
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) {
        return PngSize(data, size);
    }
    if (StartsWith(data, size, "\xFF\xD8", 2)) {
        return JpegSize(data, size);
    }
    if (IsGif(data, size)) {
        return GifSize(data, size);
    }
    if (StartsWith(data, size, "BM", 2)) {
        return BmpSize(data, size);
    }
    if (StartsWith(data, size, "RIFF", 4)) {
        return WebpSize(data, size);
    }
    return std::nullopt;
}

bool AcceptableSize(const std::optional<PictureSize>& size)
{
    return size && size->width > 0 && size->height > 0 && size->width * size->height <= MAX_IMAGE_PIXELS;
}

} // namespace

bool ReadImage(const QString& path, cv::Mat& img)
{
    // Read the bytes ourselves: the path needs no narrowing to a code page,
    // and the picture goes through the same size check as a downloaded one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        img.release();
        return false;
    }
    const QByteArray bytes = file.readAll();
    return ReadImage(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), img);
}

bool ReadImage(const uint8_t* buffer, size_t size, cv::Mat& img)
{
    img.release();
    if (buffer == nullptr || size == 0 || size > size_t(INT_MAX) || !AcceptableSize(DeclaredSize(buffer, size))) {
        return false;
    }
    // Debian's OpenCV has no GIF decoder, and spam is very often a GIF.
    if (IsGif(buffer, size)) {
        return DecodeGif(buffer, size, MAX_IMAGE_PIXELS, img);
    }
    try {
        const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<uint8_t*>(buffer));
        img = cv::imdecode(encoded, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        img.release();
    }
    return !img.empty();
}

QString GetImageName(const QString& imgUrl)
{
    // The query goes first: a "/" inside it (an address passed as a
    // parameter) must not decide the name, or two pictures would share one
    // cache file.
    const qsizetype query = imgUrl.indexOf(QLatin1Char('?'));
    const QString path = query < 0 ? imgUrl : imgUrl.left(query);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
        name += QLatin1String(".jpg");
    }
    return name;
}
