/*
 * Draws a white letter on a rounded blue square, once for each of six sizes, so that Qt can choose
 * a pixmap close to the size it needs.
 */
#include <main/AppIcon.h>

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(32, 96, 176));
    // All measures follow from size: at 32 the margin is 2, the square 28 wide and the letter's
    // pixel size 24.
    const qreal margin = size / 16.0;
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
    QFont font;
    font.setBold(true);
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    return pixmap;
}

} // namespace

QIcon AppIcon()
{
    // Drawn for each window that asks: pixmaps must not outlive the application.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawIcon(size));
    return icon;
}
