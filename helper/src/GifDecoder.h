#pragma once
// GIF pictures, which Debian's OpenCV does not decode.

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>

// The first frame of a GIF as 8-bit BGR on the picture's logical screen.
// Pixels the frame leaves out or marks transparent are white, as a page shows
// them. A frame larger than maxPixels is refused before its pixels are read.
// img is empty on any failure.
bool DecodeGif(const uint8_t* data, size_t size, int64_t maxPixels, cv::Mat& img);
