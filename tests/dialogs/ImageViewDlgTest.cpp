// The picture viewer: pictures stacked and shrunk to the width, scrolling,
// and saving one of them.

#include "DialogsTestSupport.h"

#include <dialogs/ImageViewDlg.h>

#include <dialogkit/InputDlg.h>

#include <core/ImageCache.h>

#include <helper/ImageHelper.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace dialogs_test;
using namespace gui_test;

namespace {

// Pictures the viewer finds in the picture cache, so that nothing is
// downloaded: the cache reads a file it holds before it asks the network.
class ImageViewDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        ASSERT_TRUE(QDir().mkpath(CImageCache::CACHE_PATH));
    }
    void TearDown() override { QDir::setCurrent(m_previousFolder); }

    // The address of a picture of that size and colour, put into the cache.
    QString CachedPicture(const QString& name, QSize size, QColor colour)
    {
        const QString url = QStringLiteral("http://127.0.0.1:1/pic/%1.png").arg(name);
        QImage image(size, QImage::Format_RGB888);
        image.fill(colour);
        EXPECT_TRUE(image.save(CImageCache::CACHE_PATH + GetImageName(url), "PNG"));
        return url;
    }
    // The address of a cached file that is no picture.
    QString CachedGarbage(const QString& name)
    {
        const QString url = QStringLiteral("http://127.0.0.1:1/pic/%1.png").arg(name);
        EXPECT_TRUE(WriteFile(CImageCache::CACHE_PATH + GetImageName(url), "not a picture"));
        return url;
    }

    // A viewer whose picture area is areaSize, showing urls once loaded.
    CImageViewDlg* OpenViewer(QSize areaSize, std::vector<QString> urls)
    {
        CImageViewDlg::ShowImages(&viewer, &owner, std::move(urls));
        viewer->resize(viewer->size() + areaSize - viewer->m_imageStatic->size());
        EXPECT_TRUE(WaitUntil([&] { return viewer->AllLoaded() && viewer->m_imageStatic->size() == areaSize; }));
        return viewer;
    }

    QWidget owner;
    CImageViewDlg* viewer = nullptr;

private:
    QTemporaryDir m_folder;
    QString m_previousFolder;
};

QColor PixelAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

TEST(StackImagesTest, WidePicturesShrinkToTheAreaAndOthersKeepTheirSize)
{
    const std::vector<QRect> places = StackImages(
        {QSize(800, 600), QSize(), QSize(200, 100), QSize(400, 50), QSize(1000, 1)}, 400);
    const std::vector<QRect> expected = {
        QRect(0, 0, 400, 300),
        QRect(),  // did not load: no space
        QRect(0, 300, 200, 100),
        QRect(0, 400, 400, 50),
        QRect(0, 450, 400, 0),
    };
    EXPECT_EQ(places, expected);
}

TEST_F(ImageViewDlgTest, DrawsPicturesStackedAndShrunkToTheWidth)
{
    const QString red = CachedPicture(QStringLiteral("red"), QSize(800, 600), Qt::red);
    const QString broken = CachedGarbage(QStringLiteral("broken"));
    const QString blue = CachedPicture(QStringLiteral("blue"), QSize(100, 50), Qt::blue);
    OpenViewer(QSize(400, 500), {red, broken, blue});

    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("查看图片"));
    ASSERT_EQ(viewer->Images().size(), 3u);
    EXPECT_TRUE(viewer->Images()[1].isNull());
    const QImage shown = viewer->m_imageStatic->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(400, 500));
    // 800 × 600 is drawn 400 × 300, the broken picture takes no room, and
    // the small one follows at its own size.
    EXPECT_EQ(PixelAt(shown, 200, 150), QColor(Qt::red));
    EXPECT_EQ(PixelAt(shown, 398, 298), QColor(Qt::red));
    EXPECT_EQ(PixelAt(shown, 50, 325), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(shown, 150, 325), QColor(Qt::white));
    EXPECT_EQ(PixelAt(shown, 200, 400), QColor(Qt::white));
    // The frame around the area.
    EXPECT_EQ(PixelAt(shown, 0, 499), QColor(Qt::black));
    EXPECT_EQ(PixelAt(shown, 399, 499), QColor(Qt::black));
    // Everything fits: nothing to scroll.
    EXPECT_EQ(viewer->m_imageScrollBar->maximum(), 0);
}

TEST_F(ImageViewDlgTest, WheelAndThumbScrollThroughTheStack)
{
    const QString red = CachedPicture(QStringLiteral("red"), QSize(400, 300), Qt::red);
    const QString green = CachedPicture(QStringLiteral("green"), QSize(400, 300), Qt::green);
    OpenViewer(QSize(400, 200), {red, green});
    // 600 pixels of pictures in an area 200 high.
    EXPECT_EQ(viewer->m_imageScrollBar->maximum(), 400);

    const auto wheel = [&](int delta) {
        const QPointF inside(10, 10);
        QWheelEvent event(inside, viewer->m_imageStatic->mapToGlobal(inside), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer->m_imageStatic, &event);
    };
    wheel(-120);  // one notch down
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(viewer->ScrollPos(), 360);
    QImage shown = viewer->m_imageStatic->grab().toImage();
    EXPECT_EQ(PixelAt(shown, 100, 5), QColor(Qt::green));
    wheel(-120);  // no further than the end
    EXPECT_EQ(viewer->ScrollPos(), 400);
    wheel(120);
    EXPECT_EQ(viewer->ScrollPos(), 280);

    // The thumb dragged: the red picture ends 50 pixels into the area.
    viewer->m_imageScrollBar->setValue(250);
    shown = viewer->m_imageStatic->grab().toImage();
    EXPECT_EQ(PixelAt(shown, 100, 48), QColor(Qt::red));
    EXPECT_EQ(PixelAt(shown, 100, 52), QColor(Qt::green));

    // New pictures start at the top again.
    viewer->SetImages({green});
    EXPECT_EQ(viewer->ScrollPos(), 0);
    ASSERT_TRUE(WaitUntil([&] { return viewer->AllLoaded(); }));
    EXPECT_EQ(viewer->m_imageScrollBar->maximum(), 100);
}

TEST_F(ImageViewDlgTest, SavesTheChosenPictureUnderItsCacheName)
{
    const QString red = CachedPicture(QStringLiteral("red"), QSize(40, 30), Qt::red);
    const QString blue = CachedPicture(QStringLiteral("blue"), QSize(20, 10), Qt::blue);
    const QString broken = CachedGarbage(QStringLiteral("broken"));
    OpenViewer(QSize(300, 300), {red, blue, broken});
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());

    // Answers the number prompt with number; reports whether the folder
    // chooser followed, choosing the target folder in it.
    const auto save = [&](const QString& number) {
        bool chooserOpened = false;
        WhenModal([&](QWidget* modal) {
            auto* input = qobject_cast<CInputDlg*>(modal);
            ASSERT_TRUE(input);
            EXPECT_EQ(input->windowTitle(), QStringLiteral("输入图片序号："));
            EXPECT_EQ(input->m_edit->text(), QStringLiteral("1"));
            input->m_edit->setText(number);
            // Runs inside the chooser's own loop when one opens.
            QTimer::singleShot(0, [&] {
                auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!chooser)
                    return;
                chooserOpened = true;
                EXPECT_EQ(chooser->windowTitle(), QStringLiteral("保存目录："));
                chooser->setDirectory(target.path());
                chooser->selectFile(target.path());
                static_cast<QDialog*>(chooser)->accept();
            });
            input->accept();
        });
        viewer->m_saveButton->click();
        QCoreApplication::processEvents();
        return chooserOpened;
    };

    EXPECT_TRUE(save(QStringLiteral("2")));
    const QImage saved(target.filePath(GetImageName(blue)));
    EXPECT_EQ(saved.size(), QSize(20, 10));
    // Saved as the name says, JPEG: nearly the same blue.
    const QColor pixel = saved.pixelColor(5, 5);
    EXPECT_TRUE(pixel.blue() > 240 && pixel.red() < 16 && pixel.green() < 16) << pixel.name().toStdString();

    // No such picture, or one that did not load: nothing to save.
    for (const char* number : {"0", "4", "3", "x"}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(save(QString::fromLatin1(number)));
    }
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{GetImageName(blue)});
}

TEST_F(ImageViewDlgTest, OpensBesideItsOwnerAndClearsTheOwnersPointerWhenClosed)
{
    owner.setGeometry(50, 60, 300, 200);
    owner.show();
    const QString red = CachedPicture(QStringLiteral("red"), QSize(40, 30), Qt::red);
    CImageViewDlg* opened = OpenViewer(QSize(200, 200), {red});
    EXPECT_EQ(opened->frameGeometry().topLeft(), QPoint(owner.frameGeometry().right() + 1, owner.frameGeometry().top()));
    // A second call reuses the open viewer.
    EXPECT_EQ(CImageViewDlg::ShowImages(&viewer, &owner, {red}), opened);
    QPointer<CImageViewDlg> watch(opened);
    opened->close();
    EXPECT_EQ(viewer, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }));
}

namespace {

// A picture host that takes the connection and never answers.
class SilentHost {
public:
    SilentHost()
    {
        m_listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listening, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_listening, 4) == 0 &&
            ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentHost()
    {
        if (m_client >= 0)
            ::close(m_client);
        ::close(m_listening);
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/pic/slow.png").arg(m_port); }
    // True once a client is connected and waiting.
    bool Accept()
    {
        if (m_client < 0)
            m_client = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return m_client >= 0;
    }
    // The client is still waiting for its answer (it has not given up).
    bool ClientWaits() const
    {
        char byte;
        const ssize_t got = ::recv(m_client, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

private:
    int m_listening = -1;
    int m_client = -1;
    int m_port = 0;
};

} // namespace

TEST_F(ImageViewDlgTest, ClosingDoesNotWaitForADownloadUnderWay)
{
    SilentHost host;
    // Accepting blocks nothing: the listening socket is polled from here.
    CImageViewDlg::ShowImages(&viewer, &owner, {host.Url()});
    ASSERT_TRUE(WaitUntil([&] { return host.Accept(); }));
    QPointer<CImageViewDlg> watch(viewer);
    viewer->close();
    ASSERT_TRUE(WaitUntil([&] { return watch.isNull(); }));
    // Gone while its picture is still on the way.
    EXPECT_TRUE(host.ClientWaits());
}

