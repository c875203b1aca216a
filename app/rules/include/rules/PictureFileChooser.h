#pragma once
// The file chooser of the editors that take a picture file: pictures are
// offered first, every file on request.

#include <QString>

class QWidget;

// The chosen file; empty when cancelled.
QString AskPictureFile(QWidget* parent);
