#pragma once
// The one thread the windows download pictures on, shared for the program's
// life and joined at exit, so that no window ever waits for the picture
// host, not even when it closes in the middle of a download.

#include <gui/RequestThread.h>

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

CRequestThread& PictureThread();

// Loads the picture at url through the picture cache on that thread, then
// hands it to done on the GUI thread (a null image when it failed), unless
// receiver has gone by then. The work is tagged with receiver, so that
// PictureThread().DropQueued(receiver) drops what has not started.
void LoadPicture(const QString& url, QObject* receiver, std::function<void(QImage)> done);
