#pragma once
// Decoding pictures for the picture condition.

#include <QString>

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>

// Pictures above this many pixels are refused rather than decoded.
constexpr int64_t MAX_IMAGE_PIXELS = 40'000'000;

// Decodes into 3-channel 8-bit BGR. JPEG, PNG, GIF, BMP and WebP are read
// (as far as OpenCV decodes them), once their header declares a size within
// MAX_IMAGE_PIXELS; anything else leaves img empty. True when img holds a
// picture.
bool ReadImage(const QString& path, cv::Mat& img);
bool ReadImage(const uint8_t* buffer, size_t size, cv::Mat& img);
// File name for the picture cache: last path segment, cut before "?", ".jpg" appended.
QString GetImageName(const QString& imgUrl);
