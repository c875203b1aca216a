// Read with zxing-cpp: Debian builds OpenCV's QR detector without its
// decoder (quirc), so that the detector finds codes but reads none.

#include <core/QRCodeReader.h>

// Texts as UTF-8 std::string, the form the library moves to.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <opencv2/imgproc.hpp>

std::vector<QString> ReadQRCodes(const cv::Mat& picture)
{
    std::vector<QString> texts;
    if (picture.empty() || picture.depth() != CV_8U || (picture.channels() != 1 && picture.channels() != 3))
        return texts;
    cv::Mat gray;
    if (picture.channels() == 3)
        cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    else
        gray = picture;

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // A pasted code is small in a large photo and may be turned a little:
    // the thorough search, which still costs milliseconds per picture.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, int(gray.step));
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = result.text();
        if (!text.empty())
            texts.push_back(QString::fromStdString(text));
    }
    return texts;
}
