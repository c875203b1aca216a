#include <forumsim/GifFile.h>

#include <gif_lib.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <map>
#include <memory>
#include <stdexcept>

namespace forumsim {

namespace {

int WriteToString(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

struct IndexedFrame {
    ColourMap colours;
    std::vector<GifByteType> pixels;  // row by row
};

// Exact colours when there are few enough, else giflib's median cut.
IndexedFrame Index(const cv::Mat& bgr) {
    IndexedFrame frame;
    frame.colours.reset(GifMakeMapObject(256, nullptr));
    if (!frame.colours)
        throw std::runtime_error("out of memory");
    const size_t count = bgr.total();
    frame.pixels.resize(count);
    std::map<uint32_t, GifByteType> palette;
    bool exact = true;
    for (int y = 0; y < bgr.rows && exact; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            const uint32_t key = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            auto it = palette.find(key);
            if (it == palette.end()) {
                if (palette.size() == 256) {
                    exact = false;
                    break;
                }
                const auto index = static_cast<GifByteType>(palette.size());
                frame.colours->Colors[index] = {p[2], p[1], p[0]};
                it = palette.emplace(key, index).first;
            }
            frame.pixels[size_t(y) * size_t(bgr.cols) + size_t(x)] = it->second;
        }
    }
    if (exact)
        return frame;
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (size_t i = 0; i < count; ++i) {
        const cv::Vec3b p = bgr.at<cv::Vec3b>(int(i / size_t(bgr.cols)), int(i % size_t(bgr.cols)));
        blue[i] = p[0];
        green[i] = p[1];
        red[i] = p[2];
    }
    int size = 256;
    if (GifQuantizeBuffer(unsigned(bgr.cols), unsigned(bgr.rows), &size, red.data(), green.data(), blue.data(),
                          frame.pixels.data(), frame.colours->Colors) == GIF_ERROR)
        throw std::runtime_error("cannot quantise a GIF frame");
    return frame;
}

std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

}  // namespace

std::string EncodeGif(const std::vector<std::string>& frames, bool interlaced) {
    std::vector<cv::Mat> pictures;
    for (const std::string& bytes : frames) {
        cv::Mat picture = cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data())),
                                       cv::IMREAD_COLOR);
        if (picture.empty() || (!pictures.empty() && picture.size() != pictures.front().size()))
            throw std::runtime_error("a GIF frame does not decode or differs in size");
        pictures.push_back(picture);
    }
    if (pictures.empty())
        throw std::runtime_error("a GIF needs a frame");

    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &WriteToString, &error);
    if (gif == nullptr)
        throw std::runtime_error("cannot start a GIF");
    const int width = pictures.front().cols;
    const int height = pictures.front().rows;
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_ERROR;
    if (ok && pictures.size() > 1) {
        // Netscape looping block, then a delay per frame: what animations carry.
        const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, sizeof application, application) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }
    for (size_t i = 0; ok && i < pictures.size(); ++i) {
        IndexedFrame frame = Index(pictures[i]);
        if (pictures.size() > 1) {
            const GifByteType control[] = {0x04, 10, 0, 0};  // no transparency, 0.1 s
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) != GIF_ERROR;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, interlaced, frame.colours.get()) != GIF_ERROR;
        for (const int y : RowOrder(height, interlaced)) {
            if (!ok)
                break;
            ok = EGifPutLine(gif, frame.pixels.data() + size_t(y) * size_t(width), width) != GIF_ERROR;
        }
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR || !ok)
        throw std::runtime_error("cannot write a GIF");
    return out;
}

}  // namespace forumsim
