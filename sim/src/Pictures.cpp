/*
 * Draws the service's pictures on demand, builds their addresses and keeps encoded bytes in a
 * bounded cache. The drawings follow from hashes of the seed, id, key or name, so the same input
 * gives the same picture and none has to be stored. A picture's name ends in its id, which
 * PictureIdFromName reads back so that DrawPicture can draw it. Most spam kinds start from the one
 * reference picture of the seed and alter it. The cache has its own mutex.
 */
#include "Pictures.h"

#include "Encoding.h"
#include "Random.h"
#include "State.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <forumsim/GifFile.h>

#include <cstdio>
#include <stdexcept>

namespace forumsim {

namespace {

constexpr int REFERENCE_WIDTH = 320;
constexpr int REFERENCE_HEIGHT = 240;

// The quality counts only for ".jpg"; callers with another format pass 0. Throws when OpenCV
// cannot encode.
std::string Encode(const cv::Mat& image, const char* ext, int quality) {
    std::vector<uchar> bytes;
    std::vector<int> params;
    if (std::string(ext) == ".jpg")
        params = {cv::IMWRITE_JPEG_QUALITY, quality};
    if (!cv::imencode(ext, image, bytes, params))
        throw std::runtime_error("cannot encode a picture");
    return std::string(bytes.begin(), bytes.end());
}

// One byte for each channel from the low end, in OpenCV's order of blue, green, red: 0xFF gives
// pure blue.
cv::Scalar ColorFrom(uint64_t h) {
    return cv::Scalar(static_cast<double>(h & 0xFF), static_cast<double>((h >> 8) & 0xFF),
                      static_cast<double>((h >> 16) & 0xFF));
}

// A picture of its own: a two-colour gradient with a few shapes, all from
// the hash, so that no two ordinary pictures look alike.
cv::Mat DrawOrdinary(uint64_t h, int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    cv::Scalar a = ColorFrom(Mix64(h));
    cv::Scalar b = ColorFrom(Mix64(h + 1));
    for (int y = 0; y < height; ++y) {
        double t = static_cast<double>(y) / height;
        cv::Scalar c = a * (1 - t) + b * t;
        image.row(y).setTo(c);
    }
    // Seeded with the hash, so the shapes come out the same each time. Adding or removing a draw
    // below changes the pictures of every seed.
    Random rng(h);
    int shapes = static_cast<int>(rng.Between(3, 7));
    for (int i = 0; i < shapes; ++i) {
        cv::Point p(static_cast<int>(rng.Below(width)), static_cast<int>(rng.Below(height)));
        cv::Scalar color = ColorFrom(rng.Next());
        if (rng.Chance(0.5))
            cv::circle(image, p, static_cast<int>(rng.Between(10, 60)), color, cv::FILLED, cv::LINE_AA);
        else
            cv::rectangle(image, p, p + cv::Point(static_cast<int>(rng.Between(20, 90)), static_cast<int>(rng.Between(20, 90))),
                          color, cv::FILLED);
    }
    return image;
}

// The spam picture: stripes, a ring and a word no ordinary picture has.
cv::Mat DrawReference(uint64_t seed) {
    cv::Mat image(REFERENCE_HEIGHT, REFERENCE_WIDTH, CV_8UC3, cv::Scalar(30, 200, 250));
    // Stripes 20 pixels wide, one every 40: x runs from 0 to 280, which makes eight.
    for (int x = 0; x < REFERENCE_WIDTH; x += 40)
        cv::rectangle(image, cv::Point(x, 0), cv::Point(x + 19, REFERENCE_HEIGHT - 1), cv::Scalar(20, 20, 200), cv::FILLED);
    cv::circle(image, cv::Point(REFERENCE_WIDTH / 2, REFERENCE_HEIGHT / 2), 70, cv::Scalar(255, 255, 255), 18, cv::LINE_AA);
    cv::putText(image, "SALE", cv::Point(95, 140), cv::FONT_HERSHEY_DUPLEX, 1.8, cv::Scalar(0, 0, 0), 4, cv::LINE_AA);
    // The last four hex digits of the seed, so references of different seeds can be told apart.
    cv::putText(image, Hex16(seed).substr(12), cv::Point(10, 230), cv::FONT_HERSHEY_PLAIN, 1.2, cv::Scalar(0, 0, 0), 1);
    return image;
}

// Decodes the encoded reference instead of using the drawing, so the variants start from the
// pixels a viewer of the served JPEG sees. The Mat around bytes does not copy them, so bytes must
// outlive the decoding.
cv::Mat DecodedReference(uint64_t seed) {
    std::string bytes = DrawReferencePicture(seed);
    return cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data()), cv::IMREAD_COLOR);
}

std::string Jpeg(const cv::Mat& image, int quality) { return Encode(image, ".jpg", quality); }

// Area averaging avoids jagged patterns when shrinking; linear interpolation is for enlarging.
cv::Mat Resized(const cv::Mat& image, double factor) {
    cv::Mat out;
    cv::resize(image, out, cv::Size(), factor, factor, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// 5 % off one edge, the edge chosen by h.
cv::Mat Cropped(const cv::Mat& image, uint64_t h) {
    // A twentieth of the side: a 320 x 240 picture loses 16 columns or 12 rows.
    const int dx = image.cols / 20;
    const int dy = image.rows / 20;
    switch (h % 4) {
    case 0: return image(cv::Rect(dx, 0, image.cols - dx, image.rows)).clone();
    case 1: return image(cv::Rect(0, 0, image.cols - dx, image.rows)).clone();
    case 2: return image(cv::Rect(0, dy, image.cols, image.rows - dy)).clone();
    default: return image(cv::Rect(0, 0, image.cols, image.rows - dy)).clone();
    }
}

// A re-poster's name in the lower right corner, as the service marks the
// pictures it serves.
cv::Mat Watermarked(const cv::Mat& image, uint64_t h) {
    cv::Mat marked = image.clone();
    cv::Mat overlay = image.clone();
    const std::string text = "@tieba_" + Hex16(h).substr(0, 6);
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &baseline);
    // The hash moves the mark by up to 19 pixels each way, so it does not sit in one fixed place.
    const cv::Point at(image.cols - size.width - 6 - static_cast<int>(h % 20),
                       image.rows - 8 - static_cast<int>((h >> 8) % 20));
    cv::putText(overlay, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
    // Only the text differs between the two images, so it shows at 70 % while the rest keeps its
    // colours.
    cv::addWeighted(overlay, 0.7, marked, 0.3, 0, marked);
    return marked;
}

// The code with its quiet zone, each module a square of `module` pixels.
cv::Mat QRCodePicture(const std::string& text, int module) {
    cv::Ptr<cv::QRCodeEncoder> encoder = cv::QRCodeEncoder::create();
    cv::Mat code;
    encoder->encode(text, code);
    if (code.empty())
        throw std::runtime_error("cannot encode a QR code");
    cv::Mat framed;
    // Added while a module is still one pixel, so the border grows with the code: 4 modules become
    // 16 pixels at a module size of 4.
    cv::copyMakeBorder(code, framed, 4, 4, 4, 4, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::Mat large;
    // Nearest neighbour keeps the module edges sharp; smoothing would blur them.
    cv::resize(framed, large, cv::Size(), module, module, cv::INTER_NEAREST);
    cv::Mat colour;
    // The canvas has three channels. Copying a one-channel code into a part of it would allocate a
    // new image and leave the canvas unchanged.
    cv::cvtColor(large, colour, cv::COLOR_GRAY2BGR);
    return colour;
}

}  // namespace

// The number lies between 100000 and 999999, so it has six digits for any id.
std::string ChatGroupUrl(uint64_t seed, uint64_t id) {
    return std::string(CHAT_GROUP_URL) + std::to_string(100000 + Hash64(seed, id, 0x5152) % 900000);
}

// Forty characters: 8 and 16 from the hash, then 16 for the id. PictureIdFromName relies on this
// layout, so the two must change together.
std::string PictureName(uint64_t seed, uint64_t id, bool thumbnail) {
    uint64_t h = Hash64(seed, id, thumbnail ? 0x7448 : 0x6269);
    return Hex16(Mix64(h)).substr(0, 8) + Hex16(h) + Hex16(id);
}

// Reads the id from the last 16 characters: an ending of 15 zeros and "a" gives 10. The characters
// before them are not looked at, so a picture and its thumbnail lead to the same id. Upper-case
// digits are refused, and 16 digits just fit into 64 bits.
std::optional<uint64_t> PictureIdFromName(const std::string& name) {
    if (name.size() != 40)
        return std::nullopt;
    uint64_t id = 0;
    for (size_t i = 24; i < 40; ++i) {
        char c = name[i];
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (v < 0)
            return std::nullopt;
        id = id * 16 + static_cast<uint64_t>(v);
    }
    return id;
}

// The sign does not depend on the size, so a picture and its thumbnail share it; the path and the
// name differ.
std::string PictureUrl(const std::string& base, uint64_t seed, uint64_t id, bool thumbnail) {
    uint64_t h = Hash64(seed, id, 0x5167);
    std::string sign = Hex16(h) + Hex16(Mix64(h));
    return base + (thumbnail ? "/forum/wh%3D200%2C90%3B/sign=" : "/forum/w%3D580/sign=") + sign + "/" +
           PictureName(seed, id, thumbnail) + ".jpg";
}

std::string PortraitUrl(const std::string& base, const std::string& portraitKey) {
    return base + "/sys/portrait/item/" + portraitKey;
}

std::string SmileyUrl(const std::string& base, const std::string& name) {
    return base + "/tb/editor/images/client/" + name + ".png";
}

std::string ReferencePictureUrl(const std::string& base) { return base + "/forum/pic/item/reference.jpg"; }

void DefaultPictureSize(uint64_t seed, uint64_t index, PictureKind kind, int& width, int& height) {
    switch (kind) {
    case PictureKind::Ordinary: {
        // Sizes as the service scales them: at most 560 wide.
        uint64_t h = Hash64(seed, index, 0x9C);
        // Gives widths of 320 to 559 and heights of 200 to 419, from different bits of the hash so
        // that the two vary apart.
        width = 320 + static_cast<int>(h % 240);
        height = 200 + static_cast<int>((h >> 16) % 220);
        return;
    }
    case PictureKind::SpamEmbedded:
    case PictureKind::SpamQRCode:
        // Larger than the reference by 160 x 120, which leaves room to place it anywhere on the
        // canvas.
        width = 480;
        height = 360;
        return;
    default:
        width = REFERENCE_WIDTH;
        height = REFERENCE_HEIGHT;
        return;
    }
}

// The hash h settles what varies within a kind: noise, position, edge or colours. The stored width
// and height are used only by the kinds drawn on an ordinary picture.
std::string DrawPicture(uint64_t seed, uint64_t id, const PictureData& picture) {
    uint64_t h = Hash64(seed, id, 0x4472);
    switch (picture.kind) {
    case PictureKind::SpamExact:
        return DrawReferencePicture(seed);
    case PictureKind::SpamNear: {
        cv::Mat image = DecodedReference(seed);
        // Signed 16-bit values, because the noise goes below zero. The sum is made at that width,
        // and the conversion back to 8 bits clamps to 0 and 255 instead of wrapping.
        cv::Mat noise(image.size(), CV_16SC3);
        cv::RNG rng(h);
        rng.fill(noise, cv::RNG::NORMAL, 0, 1.5);
        cv::Mat wide;
        image.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(image, CV_8UC3);
        return Encode(image, ".jpg", 92);
    }
    case PictureKind::SpamEmbedded: {
        cv::Mat canvas = DrawOrdinary(h, picture.width, picture.height);
        cv::Mat reference = DecodedReference(seed);
        // The picture must be at least as large as the reference. At 480 x 360, x falls in 0 to
        // 160 and y in 0 to 120, so the copy stays inside the canvas.
        int x = static_cast<int>(h % static_cast<uint64_t>(picture.width - REFERENCE_WIDTH + 1));
        int y = static_cast<int>((h >> 20) % static_cast<uint64_t>(picture.height - REFERENCE_HEIGHT + 1));
        reference.copyTo(canvas(cv::Rect(x, y, REFERENCE_WIDTH, REFERENCE_HEIGHT)));
        return Encode(canvas, ".jpg", 95);
    }
    case PictureKind::SpamReencoded:
        return Jpeg(DecodedReference(seed), 30);
    case PictureKind::SpamHalf:
        return Jpeg(Resized(DecodedReference(seed), 0.5), 90);
    case PictureKind::SpamEnlarged:
        return Jpeg(Resized(DecodedReference(seed), 1.5), 90);
    case PictureKind::SpamCropped:
        return Jpeg(Cropped(DecodedReference(seed), h), 90);
    case PictureKind::SpamWatermarked:
        return Jpeg(Watermarked(DecodedReference(seed), h), 90);
    case PictureKind::SpamGif:
        // The frame is handed over as PNG, which adds no further loss to the decoded reference.
        return EncodeGif({Encode(DecodedReference(seed), ".png", 0)});
    case PictureKind::SpamQRCode: {
        cv::Mat canvas = DrawOrdinary(h, picture.width, picture.height);
        const cv::Mat code = QRCodePicture(ChatGroupUrl(seed, id), 4 + static_cast<int>(h % 3));
        // A code too large for the canvas is served alone. This also keeps the two remainders
        // below from having a zero or wrapped divisor.
        if (code.cols > canvas.cols || code.rows > canvas.rows)
            return Jpeg(code, 85);
        const int x = static_cast<int>((h >> 8) % static_cast<uint64_t>(canvas.cols - code.cols + 1));
        const int y = static_cast<int>((h >> 24) % static_cast<uint64_t>(canvas.rows - code.rows + 1));
        code.copyTo(canvas(cv::Rect(x, y, code.cols, code.rows)));
        return Jpeg(canvas, 85);
    }
    case PictureKind::NearDuplicate: {
        // Four neighbouring ids re-post one photo, each at its own size and quality.
        const cv::Mat original = DrawOrdinary(Hash64(seed, id / 4, 0x4E44), 400, 300);
        // Ids 8 to 11 share one photo: the factors 0.6, 0.8, 1.0 and 1.2 give widths from 240 to
        // 480, with qualities 40, 55, 70 and 85.
        return Jpeg(Resized(original, 0.6 + 0.2 * static_cast<double>(id % 4)), 40 + static_cast<int>(id % 4) * 15);
    }
    case PictureKind::Ordinary:
    default:
        return Encode(DrawOrdinary(h, picture.width, picture.height), ".jpg", 85);
    }
}

std::string DrawReferencePicture(uint64_t seed) { return Encode(DrawReference(seed), ".jpg", 90); }

// The key is text, so it is hashed to a number first; the same seed and key give the same
// portrait.
std::string DrawPortrait(uint64_t seed, const std::string& portraitKey) {
    uint64_t h = Hash64(seed, Fnv1a64(portraitKey), 0x5054);
    cv::Mat image(110, 110, CV_8UC3, ColorFrom(h));
    cv::circle(image, cv::Point(55, 45), 25, ColorFrom(Mix64(h)), cv::FILLED, cv::LINE_AA);
    // The centre lies on the lower edge and only the upper half is drawn, which makes the
    // shoulders.
    cv::ellipse(image, cv::Point(55, 110), cv::Size(40, 35), 0, 180, 360, ColorFrom(Mix64(h)), cv::FILLED, cv::LINE_AA);
    return Encode(image, ".jpg", 85);
}

std::string DrawSmiley(const std::string& name) {
    uint64_t h = Fnv1a64(name);
    cv::Mat image(30, 30, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::circle(image, cv::Point(15, 15), 13, cv::Scalar(0, 210, 255), cv::FILLED, cv::LINE_AA);
    cv::circle(image, cv::Point(10, 12), 2, cv::Scalar(0, 0, 0), cv::FILLED);
    cv::circle(image, cv::Point(20, 12), 2, cv::Scalar(0, 0, 0), cv::FILLED);
    // The name's hash sets the depth of the mouth, 3 to 6 pixels. Angles run clockwise on the
    // screen, so 0 to 180 is the lower half, a smile.
    cv::ellipse(image, cv::Point(15, 18), cv::Size(7, 3 + static_cast<int>(h % 4)), 0, 0, 180, cv::Scalar(0, 0, 0), 2);
    return Encode(image, ".png", 0);
}

std::string DrawDefaultHead() {
    cv::Mat image(80, 80, CV_8UC3, cv::Scalar(220, 220, 220));
    cv::circle(image, cv::Point(40, 32), 18, cv::Scalar(170, 170, 170), cv::FILLED, cv::LINE_AA);
    return Encode(image, ".jpg", 85);
}

// The length is given because the bytes contain zeros, at which a plain C string would end. Built
// on the first call; the reference stays good for the rest of the run.
const std::string& TinyGif() {
    // A 1 x 1 transparent GIF; OpenCV cannot write GIF, and these images are
    // only decoration.
    static const std::string gif = std::string(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        43);
    return gif;
}

// A hit moves to the front of the list. The splice keeps list iterators valid, so the index needs
// no change. The shared pointer keeps the bytes alive for the caller even if the entry is dropped
// meanwhile.
std::shared_ptr<const std::string> PictureCache::Find(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->second;
}

void PictureCache::Put(const std::string& key, std::shared_ptr<const std::string> bytes) {
    std::lock_guard lock(m_mutex);
    // Two threads can miss the same key and both draw it. The first stays, and the second is
    // neither stored nor counted.
    if (m_index.count(key))
        return;
    // The size must be read before bytes is moved into the list; bytes must not be null.
    m_bytes += bytes->size();
    m_lru.emplace_front(key, std::move(bytes));
    m_index.emplace(key, m_lru.begin());
    // Drops the least recently used entries until the total fits, but keeps the newest even when
    // it alone is over the limit. With a limit of 100, adding 50 to a single entry of 60 drops the
    // 60. The index entry goes first, because its key is read from the list node.
    while (m_bytes > m_maxBytes && m_lru.size() > 1) {
        m_bytes -= m_lru.back().second->size();
        m_index.erase(m_lru.back().first);
        m_lru.pop_back();
    }
}

}  // namespace forumsim
