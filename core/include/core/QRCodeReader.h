#pragma once
// The QR codes a picture shows: spam pastes one leading to a chat group into
// ordinary photos.

#include <QString>

#include <opencv2/core/mat.hpp>

#include <vector>

// The decoded texts of every QR code found in picture (8-bit BGR or gray),
// in the reader's order. Codes that are found but do not decode are left
// out: a photo's corners and windows look like finder patterns often enough
// that a code nobody can read is no evidence. Texts are read as UTF-8.
std::vector<QString> ReadQRCodes(const cv::Mat& picture);
