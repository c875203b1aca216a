#pragma once
// The push buttons of the program's windows.

#include <QPushButton>
#include <QString>

// A button named name (for tests and style sheets). It never becomes the
// default button on its own: Enter must not press whichever button had the
// focus last.
inline QPushButton* MakeDialogButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}
