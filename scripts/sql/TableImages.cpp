/*
 * Draws the tree icons in memory with QPainter, so no image file has to be found at run time. The
 * table, key and column painters each start from the same blank 16 by 16 canvas, and the folder
 * comes from FolderIcon. The first call of TableImages paints them all, and later calls return the
 * same list. QPixmap needs a running QGuiApplication, so that first call must come after the
 * application object exists.
 */
#include "scripts/sql/TableImages.h"

#include "shell/TopicImages.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap canvas()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A grid of cells under a coloured title row.
QIcon table()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0x3C, 0x5A, 0x8C), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), QColor(0x6E, 0x96, 0xD2));
    p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(6.5, 6), QPointF(6.5, 13.5));
    p.drawLine(QPointF(10.5, 6), QPointF(10.5, 13.5));
    return QIcon(pixmap);
}

QIcon key()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x00), 1.4));
    p.setBrush(QColor(0xF2, 0xC2, 0x1B));
    p.drawEllipse(QPointF(5, 8), 3.3, 3.3);
    p.drawLine(QPointF(8.2, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(12.5, 8), QPointF(12.5, 11));
    p.drawLine(QPointF(14.5, 8), QPointF(14.5, 11));
    return QIcon(pixmap);
}

// A small bar, as a column of a table looks on its own.
QIcon column()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(QColor(0xE4, 0xEC, 0xF7));
    p.drawRect(QRectF(4.5, 1.5, 7, 13));
    p.fillRect(QRectF(5, 2, 6, 3), QColor(0x6E, 0x96, 0xD2));
    return QIcon(pixmap);
}

} // namespace

const QList<QIcon> &TableImages()
{
    // A tree node's kind is the index into this list, so changing the order changes the icons.
    static const QList<QIcon> images = {table(), FolderIcon(QColor(0x9A, 0x9A, 0x9A)), key(), column()};
    return images;
}
