#include "GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const size_t count = std::min(size_t(std::max(length, 0)), input->size - input->pos);
    std::memcpy(out, input->data + input->pos, count);
    input->pos += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

constexpr int NO_TRANSPARENCY = -1;

// The transparent colour index of a graphic control extension, which applies
// to the frame that follows it.
int TransparentIndex(const GifByteType* extension)
{
    if (extension == nullptr || extension[0] < 4 || (extension[1] & 0x01) == 0)
        return NO_TRANSPARENCY;
    return extension[4];
}

bool SkipExtension(GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE)
        transparent = TransparentIndex(block);
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// Row order of an interlaced frame: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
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

bool PaintFrame(GifFileType* gif, int64_t maxPixels, int transparent, cv::Mat& canvas)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 ||
        int64_t(frame.Width) * frame.Height > maxPixels)
        return false;

    std::vector<GifPixelType> line(size_t(frame.Width));
    for (const int row : RowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
            return false;
        const int y = frame.Top + row;
        if (y < 0 || y >= canvas.rows)
            continue;
        auto* pixels = canvas.ptr<cv::Vec3b>(y);
        for (int column = 0; column < frame.Width; ++column) {
            const int x = frame.Left + column;
            const int index = line[size_t(column)];
            if (x < 0 || x >= canvas.cols || index == transparent || index >= colours->ColorCount)
                continue;
            const GifColorType& colour = colours->Colors[index];
            pixels[x] = cv::Vec3b(colour.Blue, colour.Green, colour.Red);
        }
    }
    return true;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, int64_t maxPixels, cv::Mat& img)
{
    img.release();
    MemoryInput input{data, size, 0};
    int error = 0;
    const GifHandle gif(DGifOpen(&input, &ReadFromMemory, &error));
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0 || int64_t(gif->SWidth) * gif->SHeight > maxPixels)
        return false;

    cv::Mat canvas(gif->SHeight, gif->SWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    int transparent = NO_TRANSPARENCY;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return false;
        switch (record) {
        case IMAGE_DESC_RECORD_TYPE:
            // Only the first frame: it is what the service shows as the
            // picture's still, and an animation's later frames would cost
            // their decoding for every picture.
            if (!PaintFrame(gif.get(), maxPixels, transparent, canvas))
                return false;
            img = canvas;
            return true;
        case EXTENSION_RECORD_TYPE:
            if (!SkipExtension(gif.get(), transparent))
                return false;
            break;
        case TERMINATE_RECORD_TYPE:
            return false;
        default:
            break;
        }
    }
}
