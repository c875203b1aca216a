#pragma once
// The pictures of one item, stacked top to bottom and shrunk to the width of
// the window, with a button to save one of them.
//
// Pictures come through the program's picture cache, which may have to
// download them; that happens on the one picture thread the viewers share
// for as long as the program runs, so neither a viewer nor the window that
// opened it ever waits for the network, not even when it closes in the
// middle of a download. Each picture appears as soon as it is there, in the
// order of the addresses.

#include <dialogkit/ModelessDlg.h>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class CImageCache;
class QPainter;
class QPushButton;
class QScrollBar;

// The display form of CImageCache::GetImage: the picture at url, through the
// cache, as a QImage (RGB888). img is emptied first; false as for the matrix
// form.
bool GetImage(CImageCache& cache, const QString& url, QImage& img);

// Where each picture goes in a picture area `areaWidth` wide, scrolled to
// the top: stacked in order without gaps, left-aligned; a picture wider than
// the area is shrunk to its width, height in proportion; narrower ones keep
// their size; empty sizes (pictures that did not load) take no space and
// get an empty rectangle.
std::vector<QRect> StackImages(const std::vector<QSize>& sizes, int areaWidth);

class CImageViewDlg : public CModelessDlg {
    Q_OBJECT

public:
    // owner: the window the viewer belongs to (closed and deleted with it)
    // and beside whose right edge it opens. ownerPointer: the owner's pointer
    // to the viewer, cleared when the viewer closes.
    CImageViewDlg(CImageViewDlg** ownerPointer, QWidget* owner);
    ~CImageViewDlg() override;

    // The viewer that belongs to owner through *ownerPointer: the open one,
    // or a new one shown beside owner. Either way it then shows urls.
    static CImageViewDlg* ShowImages(CImageViewDlg** ownerPointer, QWidget* owner, std::vector<QString> urls);

    // Replaces what the viewer shows with the pictures of urls, scrolled to
    // the top. Pictures of an earlier call still loading are dropped.
    void SetImages(std::vector<QString> urls);

    // What the viewer holds now: one entry per address, a null image for one
    // that failed to load or is still loading.
    const std::vector<QString>& Urls() const { return m_imageUrls; }
    const std::vector<QImage>& Images() const { return m_images; }
    // True once every picture of the last SetImages has been tried.
    bool AllLoaded() const { return m_loadedCount == m_imageUrls.size(); }
    int ScrollPos() const;

    QWidget* m_imageStatic;        // 1017, the picture area
    QScrollBar* m_imageScrollBar;  // 1022
    QPushButton* m_saveButton;     // 1003, "保存"

signals:
    // After each picture of the last SetImages has been tried (loaded or not).
    void imageLoaded(int index);
    // After the last one.
    void imagesLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Closing stops the downloads: the one under way is waited for.
    void PostNcDestroy() override;

private:
    class CImageArea;

    void OnBnClickedButton3();  // "保存"
    void PaintImages(QPainter& painter);
    void OnImageLoaded(unsigned generation, size_t index, QImage image);
    // The layout of the pictures in the area as it is now.
    std::vector<QRect> Layout() const;
    void UpdateScrollRange();

    std::vector<QString> m_imageUrls;
    std::vector<QImage> m_images;
    size_t m_loadedCount = 0;
    unsigned m_generation = 0;
    bool m_placed = false;
    bool m_closed = false;
    // Work of this viewer was given to the picture thread.
    bool m_posted = false;
};
