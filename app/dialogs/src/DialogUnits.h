#pragma once
// The windows were designed in dialog units, which follow the font: a
// horizontal unit is a quarter of the font's average character width, a
// vertical one an eighth of its height.

#include <QFontMetrics>
#include <QSize>
#include <QWidget>

inline QSize DialogUnitsToPixels(const QWidget& window, int width, int height)
{
    const QFontMetrics metrics(window.font());
    const int baseX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int baseY = metrics.height();
    return {width * baseX / 4, height * baseY / 8};
}
