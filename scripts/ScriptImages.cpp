/*
 * Paints small 16 by 16 icons in code, so no picture files are loaded. Each routine starts from
 * the same transparent canvas, draws back to front and wraps the result in an icon. The icons of
 * the tree's kinds are gathered once into a list whose index is the kind number, which the tree
 * fill reads directly and ScriptImage reads with a bounds check. Pixmaps need a running GUI
 * application, so the first call has to come after it is created.
 */
#include "scripts/ScriptImages.h"

#include "scripts/ScriptKinds.h"
#include "shell/TopicImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap canvas()
{
    // A new pixmap holds undefined pixels until it is filled; the transparent fill also gives it
    // an alpha channel.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A page with a folded corner and a short mark of what it holds.
QIcon sheet(const QColor &colour, const QString &mark)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    QPainterPath page;
    // Coordinates on the half pixel put the one-pixel pen in the middle of a pixel, so straight
    // edges stay sharp under antialiasing.
    page.moveTo(2.5, 0.5);
    page.lineTo(10, 0.5);
    page.lineTo(13.5, 4);
    page.lineTo(13.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The band is wider than the page (0.5 to 15.5 against 2.5 to 13.5) to make room for three
    // letters; the text below uses the same rectangle.
    p.drawRoundedRect(QRectF(0.5, 7, 15, 8), 2, 2);
    QFont font;
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0.5, 7, 15, 8), Qt::AlignCenter, mark);
    return QIcon(pixmap);
}

QIcon picture()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(QColor(0xCF, 0xE8, 0xFF));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0xA6, 0x5A));
    QPainterPath hill;
    hill.moveTo(2, 13);
    hill.lineTo(6, 7);
    hill.lineTo(9, 10.5);
    hill.lineTo(11, 8.5);
    hill.lineTo(14, 13);
    hill.closeSubpath();
    p.drawPath(hill);
    p.setBrush(QColor(0xF2, 0xB1, 0x1B));
    p.drawEllipse(QPointF(11.5, 5.5), 1.6, 1.6);
    return QIcon(pixmap);
}

QIcon layout()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0x7A, 0x4A, 0x1E), 1));
    p.setBrush(QColor(0xF6, 0xD7, 0xA7));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    // Both filled parts share the frame's edges: the upper bar ends at 1.5 + 3.5 = 5, where the
    // left column starts, and that ends at 5 + 9.5 = 14.5, the frame's bottom.
    p.setBrush(QColor(0xE0, 0x8A, 0x1E));
    p.drawRect(QRectF(1.5, 1.5, 13, 3.5));
    p.drawRect(QRectF(1.5, 5, 4, 9.5));
    return QIcon(pixmap);
}

} // namespace

const QList<QIcon> &ScriptImages()
{
    using namespace ScriptKinds;
    static const QList<QIcon> images = [] {
        // Fifteen places, 0 to 14; the numbers without a kind (6, 7, 8 and 10) keep the null icon
        // they start with.
        QList<QIcon> all(EmptyTab + 1);
        all[Group] = FolderIcon(QColor(0x9A, 0x9A, 0x9A));
        all[Template] = layout();
        all[Module] = sheet(QColor(0x6C, 0x4E, 0xB8), QStringLiteral("M"));
        all[HtmlPage] = sheet(QColor(0xD0, 0x5A, 0x2C), QStringLiteral("<>"));
        all[StyleSheet] = sheet(QColor(0x2C, 0x7F, 0xD0), QStringLiteral("css"));
        all[JavaScript] = sheet(QColor(0xC9, 0xA2, 0x00), QStringLiteral("js"));
        all[PhpScript] = sheet(QColor(0x4F, 0x5B, 0x93), QStringLiteral("php"));
        all[OtherGroup] = FolderIcon(QColor(0x6C, 0x4E, 0xB8));
        all[ImageFolder] = FolderIcon(QColor(0x3A, 0xA6, 0x5A));
        all[Image] = picture();
        all[EmptyTab] = sheet(QColor(0xB0, 0xB0, 0xB0), QString());
        return all;
    }();
    return images;
}

QIcon ScriptImage(int kind)
{
    const QList<QIcon> &all = ScriptImages();
    // Kind -1 or 15 would index outside the list, so it gets an empty icon here.
    return kind >= 0 && kind < all.size() ? all[kind] : QIcon();
}

QIcon ScriptMarkImage(const QString &mark)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x2C, 0x5A, 0xA0));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark);
    return QIcon(pixmap);
}

QIcon ScriptLockImage()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2C, 0x5A, 0xA0);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    // Arc angles count in sixteenths of a degree: 180 * 16 is the upper half of an ellipse whose
    // middle lies at y = 6, where the two straight legs begin. The body, painted later from y =
    // 7.5, covers their ends.
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0xA0, 0x20));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    p.setBrush(ink);
    p.drawEllipse(QRectF(7, 9.5, 2, 2.5));
    return QIcon(pixmap);
}
