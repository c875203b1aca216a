/*
 * Shows a set of pictures in one scrolling column and saves a chosen one to disk. ShowImages
 * creates or reuses the viewer and passes the addresses to SetImages, which starts one load per
 * picture. Each result reaches OnImageLoaded, which stores it at its index, adjusts the scroll
 * range and repaints. m_imageUrls and m_images run in parallel, with a null image standing for a
 * picture that is not there yet. m_generation ties each result to the set that asked for it.
 */
#include <dialogs/ImageViewDlg.h>

#include "DialogUnits.h"
#include "PictureThread.h"

#include <dialogkit/InputDlg.h>

#include <core/ImageCache.h>

#include <helper/ImageHelper.h>
#include <helper/PlatformHooks.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <numeric>

// The owner-drawn picture area: the viewer paints it.
class CImageViewDlg::CImageArea : public QWidget {
public:
    CImageArea(CImageViewDlg& viewer) : QWidget(&viewer), m_viewer(viewer)
    {
        setCursor(Qt::ArrowCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_viewer.PaintImages(painter);
    }
    // Sends wheel movement over the pictures to the same handler the window uses.
    void wheelEvent(QWheelEvent* event) override { m_viewer.wheelEvent(event); }

private:
    CImageViewDlg& m_viewer;
};

CImageViewDlg::CImageViewDlg(CImageViewDlg** ownerPointer, QWidget* owner)
    : CModelessDlg(ownerPointer, owner), m_imageStatic(new CImageArea(*this)),
      m_imageScrollBar(new QScrollBar(Qt::Vertical, this)), m_saveButton(new QPushButton(QStringLiteral("保存"), this))
{
    setWindowTitle(QStringLiteral("查看图片"));
    m_imageStatic->setObjectName(QStringLiteral("image"));
    m_imageScrollBar->setObjectName(QStringLiteral("scrollBar"));
    m_saveButton->setObjectName(QStringLiteral("save"));
    // Positions are pixels of the column. There is nothing to scroll until pictures arrive, and an
    // arrow click moves 40 pixels.
    m_imageScrollBar->setRange(0, 0);
    m_imageScrollBar->setSingleStep(40);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_imageStatic, 0, 0);
    layout->addWidget(m_imageScrollBar, 0, 1);
    layout->addWidget(m_saveButton, 1, 0, Qt::AlignLeft);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);
    resize(DialogUnitsToPixels(*this, 229, 318));

    connect(m_saveButton, &QPushButton::clicked, this, &CImageViewDlg::OnBnClickedButton3);
    // The position is read while painting, so each change of the bar needs a repaint.
    connect(m_imageScrollBar, &QScrollBar::valueChanged, m_imageStatic, qOverload<>(&QWidget::update));
}

CImageViewDlg::~CImageViewDlg()
{
    // Queued loads hold a pointer to this viewer. m_posted spares the picture thread a call from a
    // viewer that never asked for a load.
    if (m_posted)
        PictureThread().DropQueued(this);
}

void CImageViewDlg::PostNcDestroy()
{
    // From here on SetImages returns early, so no new loads are queued for a closed viewer.
    m_closed = true;
    if (m_posted)
        PictureThread().DropQueued(this);
    CModelessDlg::PostNcDestroy();
}

// The owner counts only when the viewer is created. Later calls reuse the window where it stands
// and replace its pictures.
CImageViewDlg* CImageViewDlg::ShowImages(CImageViewDlg** ownerPointer, QWidget* owner, std::vector<QString> urls)
{
    if (!*ownerPointer) {
        *ownerPointer = new CImageViewDlg(ownerPointer, owner);
        // The pictures go beside the window asking for them, which keeps the
        // keyboard: else Enter in the explorer's list or on the confirm
        // dialog's answers would reach the viewer's "保存".
        (*ownerPointer)->setAttribute(Qt::WA_ShowWithoutActivating);
        (*ownerPointer)->show();
    }
    CImageViewDlg* viewer = *ownerPointer;
    viewer->SetImages(std::move(urls));
    return viewer;
}

void CImageViewDlg::SetImages(std::vector<QString> urls)
{
    if (m_closed)
        return;
    if (m_posted)
        PictureThread().DropQueued(this);
    // Marks the loads below as belonging to this set. If a result of set 4 still arrives after
    // this made the number 5, OnImageLoaded drops it.
    const unsigned generation = ++m_generation;
    m_imageUrls = std::move(urls);
    // Null images hold the places, so results may arrive in any order and be stored by index.
    m_images.assign(m_imageUrls.size(), QImage());
    m_loadedCount = 0;
    m_imageScrollBar->setValue(0);
    UpdateScrollRange();
    m_imageStatic->update();
    for (size_t index = 0; index < m_imageUrls.size(); ++index) {
        m_posted = true;
        LoadPicture(m_imageUrls[index], this, [this, generation, index](QImage image) {
            OnImageLoaded(generation, index, std::move(image));
        });
    }
    // Without addresses no load will ever finish, so the end is signalled here.
    if (m_imageUrls.empty())
        emit imagesLoaded();
}

int CImageViewDlg::ScrollPos() const
{
    return m_imageScrollBar->value();
}

void CImageViewDlg::OnImageLoaded(unsigned generation, size_t index, QImage image)
{
    // Must precede the use of index, which may lie beyond the end of a newer, shorter set.
    if (generation != m_generation)
        return;
    m_images[index] = std::move(image);
    ++m_loadedCount;
    UpdateScrollRange();
    m_imageStatic->update();
    emit imageLoaded(static_cast<int>(index));
    if (AllLoaded())
        emit imagesLoaded();
}

// A missing picture counts as 0 x 0, which keeps the places in step with the indexes of m_images.
std::vector<QRect> CImageViewDlg::Layout() const
{
    std::vector<QSize> sizes;
    sizes.reserve(m_images.size());
    for (const QImage& image : m_images)
        sizes.push_back(image.size());
    return StackImages(sizes, m_imageStatic->width());
}

void CImageViewDlg::UpdateScrollRange()
{
    const std::vector<QRect> places = Layout();
    const int total = std::accumulate(places.begin(), places.end(), 0,
                                      [](int sum, const QRect& place) { return sum + place.height(); });
    const int areaHeight = m_imageStatic->height();
    // Pictures 500 and 300 high in an area of 600 give a range of 0 to 200. A column shorter than
    // the area gives 0, hence no scrolling.
    m_imageScrollBar->setRange(0, std::max(0, total - areaHeight));
    m_imageScrollBar->setPageStep(std::max(1, areaHeight));
}

void CImageViewDlg::PaintImages(QPainter& painter)
{
    const QRect area = m_imageStatic->rect();
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int scroll = ScrollPos();
    const std::vector<QRect> places = Layout();
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].isEmpty())
            continue;
        // Turns a place in the column into one in the area: at scroll position 200 a picture
        // starting at 500 is drawn at 300.
        const QRect place = places[i].translated(0, -scroll);
        if (place.bottom() < 0)
            continue;
        // The places run downwards, so once one starts below the area the rest do too.
        if (place.top() >= area.height())
            break;
        painter.drawImage(place, m_images[i]);
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // -1 the right and bottom edges would be cut off.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void CImageViewDlg::showEvent(QShowEvent* event)
{
    CModelessDlg::showEvent(event);
    // Placed only on the first show, so a position the user chose later is kept.
    if (m_placed)
        return;
    m_placed = true;
    if (const QWidget* owner = parentWidget()) {
        const QRect ownerFrame = owner->window()->frameGeometry();
        // QRect::right is left + width - 1: a frame at 100, 400 wide, ends at 499, and the viewer
        // starts at 500.
        move(ownerFrame.right() + 1, ownerFrame.top());
    }
}

void CImageViewDlg::resizeEvent(QResizeEvent* event)
{
    CModelessDlg::resizeEvent(event);
    // Both the width the pictures are fitted to and the visible height may have changed.
    UpdateScrollRange();
}

void CImageViewDlg::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120, so turning up by one moves the view 120 pixels up. The bar
    // itself keeps the value within its range.
    m_imageScrollBar->setValue(m_imageScrollBar->value() - event->angleDelta().y());
    m_imageStatic->update();
    event->accept();
}

void CImageViewDlg::OnBnClickedButton3()
{
    QString answer = QStringLiteral("1");
    CInputDlg input(QStringLiteral("输入图片序号："), answer, nullptr, false, this);
    if (input.exec() != QDialog::Accepted || answer.isEmpty())
        return;
    bool isNumber = false;
    const int number = answer.trimmed().toInt(&isNumber);
    // Numbers count from 1: with three pictures 1 to 3 are accepted, and 2 means index 1. Other
    // input ends the command without a message.
    if (!isNumber || number < 1 || static_cast<size_t>(number) > m_images.size())
        return;
    const size_t index = static_cast<size_t>(number - 1);
    // Taken now: a SetImages while the folder is chosen must not change
    // which picture is saved.
    const QImage image = m_images[index];
    const QString url = m_imageUrls[index];
    // The picture has not been loaded, so there is nothing to write.
    if (image.isNull())
        return;

    QFileDialog chooser(this, QStringLiteral("保存目录："));
    chooser.setObjectName(QStringLiteral("folderChooser"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // The file name comes from the picture's address, and save picks the image format by its
    // extension.
    const QString path = chooser.selectedFiles().constFirst() + QStringLiteral("/") + GetImageName(url);
    if (!image.save(path))
        ShowMessage(QStringLiteral("保存失败！"), QString(), MessageIcon::Error);
}
