#include "PictureThread.h"

#include <dialogs/ImageViewDlg.h>

#include <core/ImageCache.h>

#include <QCoreApplication>

CRequestThread& PictureThread()
{
    // The cache the downloads go through is made first, so that it is
    // destroyed only after the thread has been joined.
    CImageCache::GetInstance();
    static CRequestThread thread;
    return thread;
}

void LoadPicture(const QString& url, QObject* receiver, std::function<void(QImage)> done)
{
    PictureThread().Post(
        [url, receiver = QPointer<QObject>(receiver), done = std::move(done)] {
            QImage image;
            GetImage(CImageCache::GetInstance(), url, image);
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            // Checked on the window thread, where windows are destroyed.
            QMetaObject::invokeMethod(
                app,
                [receiver, done, image] {
                    if (receiver)
                        done(image);
                },
                Qt::QueuedConnection);
        },
        receiver);
}
