/*
 * Turns a cached picture into a QImage that can be painted, and works out where each picture of a
 * column goes, shrinking those wider than the area.
 */
#include <dialogs/ImageViewDlg.h>

#include <core/ImageCache.h>

#include <opencv2/core.hpp>

bool GetImage(CImageCache& cache, const QString& url, QImage& img)
{
    img = QImage();
    cv::Mat picture;
    if (!cache.GetImage(url, picture) || picture.type() != CV_8UC3)
        return false;
    // The conversion copies the pixels out of the matrix, which goes now.
    img = QImage(picture.data, picture.cols, picture.rows, static_cast<qsizetype>(picture.step),
                 QImage::Format_BGR888)
              .convertToFormat(QImage::Format_RGB888);
    return !img.isNull();
}

std::vector<QRect> StackImages(const std::vector<QSize>& sizes, int areaWidth)
{
    std::vector<QRect> places;
    places.reserve(sizes.size());
    int top = 0;
    for (const QSize& size : sizes) {
        if (size.isEmpty()) {
            // An empty size still gets an empty rectangle, so places[i] keeps matching sizes[i].
            places.emplace_back();
            continue;
        }
        QSize shown = size;
        // The height shrinks in proportion: 1000x500 in an area 400 wide becomes 400x200. The
        // product is taken in 64 bits so it cannot overflow.
        if (size.width() > areaWidth && areaWidth > 0)
            shown = QSize(areaWidth, static_cast<int>(static_cast<int64_t>(size.height()) * areaWidth / size.width()));
        places.emplace_back(QPoint(0, top), shown);
        top += shown.height();
    }
    return places;
}
