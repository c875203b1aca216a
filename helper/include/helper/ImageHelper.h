#pragma once
// Decoding pictures for the picture condition.

#include <QString>

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>

// Pictures above this many pixels are refused rather than decoded.
constexpr int64_t MAX_IMAGE_PIXELS = 40'000'000;

bool ReadImage(const QString& path, cv::Mat& img);
bool ReadImage(const uint8_t* buffer, size_t size, cv::Mat& img);
// File name for the picture cache: last path segment, cut before "?", ".jpg" appended.
QString GetImageName(const QString& imgUrl);
