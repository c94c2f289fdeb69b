/*
 * Makes the finished picture in a fixed chain, each stage working on the result of the one before.
 * All sizes are settled first; the ratio k between frame and final size then drives both the
 * resampling and the sharpening radius. The helpers cut the polygon, flatten the mask and lay it
 * on, and they read rows as QRgb, so their pictures must have 32 bits per pixel. A failed stage
 * returns early with a null picture.
 */
#include "content/picture/PicturePrepare.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/NearestRounding.h"
#include "content/picture/PictureResampler.h"
#include "content/bitmap/TGraphicsManager.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// std::lrint follows the rounding mode in force, so both public functions hold a NearestRounding
// while they call this.
int rounded(double v)
{
    return int(std::lrint(v));
}

// Red sits in the lowest byte, the reverse of QRgb: 255 is pure red, and 16777215 is white.
QRgb canvasRgb(quint32 color)
{
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Outside the polygon (filled with its outline, alternate filling) every pixel takes the canvas colour.
void keepInsidePolygon(QImage &crop, const QList<QPoint> &points, const QPoint &origin, QRgb canvas)
{
    QImage key(crop.size(), QImage::Format_Grayscale8);
    if (key.isNull())
        return;
    // Zero means outside. With no points nothing is drawn here, and the whole crop takes the
    // canvas colour.
    key.fill(0);
    if (!points.isEmpty()) {
        QPolygon polygon;
        // The points are in base pixels and the key starts at the frame's corner: point (110,70)
        // with origin (100,50) lands at (10,20).
        polygon.reserve(points.size());
        for (const QPoint &p : points)
            polygon << p - origin;
        QPainter painter(&key);
        // Smoothed edges would give grey values, and the test below counts everything but zero as
        // inside.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::white);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    for (int y = 0; y < crop.height(); ++y) {
        const uchar *inside = key.constScanLine(y);
        auto *row = reinterpret_cast<QRgb *>(crop.scanLine(y));
        for (int x = 0; x < crop.width(); ++x)
            if (inside[x] == 0)
                row[x] = canvas;
    }
}

// The mask over white: a transparent mask pixel counts as white, which the mask leaves out.
QImage maskOverWhite(const QImage &mask)
{
    if (!mask.hasAlphaChannel())
        return mask.convertToFormat(QImage::Format_RGB32);
    QImage flat(mask.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, mask);
    return flat;
}

void drawMaskOn(QImage &copy, const QImage &mask, const QPoint &at)
{
    // The mask may start at a negative place or reach past the copy; only the shared part is
    // walked, so both row reads stay within their pictures.
    const QRect landing = QRect(at, mask.size()).intersected(copy.rect());
    for (int y = landing.top(); y <= landing.bottom(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(mask.constScanLine(y - at.y()));
        auto *out = reinterpret_cast<QRgb *>(copy.scanLine(y));
        for (int x = landing.left(); x <= landing.right(); ++x) {
            // The alpha byte is forced to full so that the comparison depends on colour alone.
            // Only pure white is left out; a pixel of (254,255,255) is still drawn.
            const QRgb m = in[x - at.x()] | 0xFF000000u;
            if (m != 0xFFFFFFFFu)
                out[x] = m;
        }
    }
}

} // namespace

// Positions 1 to 4 go clockwise from the left-top corner, and every other value means the centre.
// On a 400x300 canvas a 100x50 mask at position 3 lies at (300,250). A mask larger than the canvas
// gets negative coordinates.
QPoint MaskPlace(int position, const QSize &canvas, const QSize &mask)
{
    NearestRounding rounding;
    const int dx = canvas.width() - mask.width();
    const int dy = canvas.height() - mask.height();
    switch (position) {
    case 1:
        return QPoint(0, 0);
    case 2:
        return QPoint(dx, 0);
    case 3:
        return QPoint(dx, dy);
    case 4:
        return QPoint(0, dy);
    default:
        return QPoint(rounded(dx / 2.0), rounded(dy / 2.0));
    }
}

PreparedPicture PreparePicture(const QImage &base, const PictureSettings &s, const QImage &mask)
{
    NearestRounding rounding;
    PreparedPicture result;
    if (BitmapPixels::IsEmpty(base))
        return result;
    const int border = std::max(0, s.border);
    // Right and bottom are edges, so left 10 and right 410 make 400 pixels. Empty or reversed
    // frames become 2 pixels, which keeps the divisions below away from zero.
    const int cropWidth = std::max(2, s.right - s.left);
    const int cropHeight = std::max(2, s.bottom - s.top);
    const int enteredWidth = std::max(2, s.finalWidth);
    const int enteredHeight = std::max(2, s.finalHeight);
    int finalWidth = enteredWidth;
    int finalHeight = enteredHeight;
    if (s.smart) {
        // The side with room to spare shrinks to the frame's proportions. A 400x200 frame and a
        // 150x150 final size compare 0.75 with 0.375, so the height becomes 200 * 150 / 400 = 75.
        if (double(finalHeight) / cropHeight > double(finalWidth) / cropWidth)
            finalHeight = rounded(double(cropHeight) * finalWidth / cropWidth);
        else
            finalWidth = rounded(double(cropWidth) * finalHeight / cropHeight);
    }
    // A very flat frame can round to nothing: 2000x2 into 150x150 gives a height of 0.15.
    finalWidth = std::max(1, finalWidth);
    finalHeight = std::max(1, finalHeight);
    // Frame pixels per final pixel, by the tighter side: 400/150 = 2.67 in the example above. The
    // frame divided by k fits the entered size.
    const double k = std::max(double(cropWidth) / enteredWidth, double(cropHeight) / enteredHeight);
    const QRgb canvasColor = canvasRgb(s.canvasColor);

    QImage source = base;
    if (!BitmapPixels::Ensure32(source))
        return result;
    QImage crop;
    const QRect frame(s.left, s.top, cropWidth, cropHeight);
    const bool alpha = source.hasAlphaChannel();
    // The whole picture can be shared without a copy only when nothing has to be painted over or
    // under it.
    if (frame == source.rect() && s.frameKind != PictureSettings::Polygon && !alpha) {
        crop = source;
    } else {
        crop = QImage(cropWidth, cropHeight, QImage::Format_RGB32);
        if (crop.isNull())
            return result;
        // Filled first, so parts of the frame lying beyond the base picture show the canvas
        // colour.
        crop.fill(canvasColor);
        // Transparent parts of the base picture show the canvas colour.
        if (alpha) {
            QPainter painter(&crop);
            painter.drawImage(QPoint(-s.left, -s.top), source);
        } else {
            BitmapPixels::CopyRect(source, frame, crop, QPoint(0, 0));
        }
        if (s.frameKind == PictureSettings::Polygon)
            keepInsidePolygon(crop, s.polygon, frame.topLeft(), canvasColor);
    }

    int width = rounded(cropWidth / k);
    int height = rounded(cropHeight / k);
    // The border comes off the longer side and the other follows in proportion: 150x75 with border
    // 5 becomes 140x70. On a 150x75 canvas that leaves 5 pixels at the left, but only 2 at the
    // top.
    if (width >= height) {
        const double ratio = double(height) / width;
        width -= 2 * border;
        height = rounded(width * ratio);
    } else {
        const double ratio = double(width) / height;
        height -= 2 * border;
        width = rounded(height * ratio);
    }
    // A border wider than the picture would make these sizes zero or negative.
    width = std::max(1, width);
    height = std::max(1, height);
    QImage picture = ResamplePicture(crop, width, height, ResampleFilter::Lanczos3);
    crop = QImage();
    if (picture.isNull())
        return result;

    TGraphicsManager effects;
    if (s.sharpen > 1) {
        // The radius grows with enlargement: a frame enlarged three times has k = 1/3 and radius
        // 3, while reductions stay at 1. A sharpen setting of 20 gives an amount of 2.
        result.radius = std::clamp(rounded(1.0 / k), 1, 4);
        result.amount = s.sharpen / 10.0;
        effects.Sharpen(picture, picture, quint8(result.radius), 10, result.amount, false,
                        ChannelMask(true, true, true, false));
    }

    result.placed =
        QRect(QPoint(rounded((finalWidth - width) / 2.0), rounded((finalHeight - height) / 2.0)), QSize(width, height));
    QImage canvas;
    if (result.placed == QRect(0, 0, finalWidth, finalHeight) && picture.format() == QImage::Format_RGB32) {
        // The picture covers the whole canvas: it is the canvas.
        canvas = picture;
    } else {
        canvas = QImage(finalWidth, finalHeight, QImage::Format_RGB32);
        if (canvas.isNull())
            return result;
        canvas.fill(canvasColor);
        BitmapPixels::CopyRect(picture, picture.rect(), canvas, result.placed.topLeft());
    }
    // The canvas may share its pixels with this picture; letting go of it here saves a full copy
    // when the mask stage writes to the canvas.
    picture = QImage();

    if (!BitmapPixels::IsEmpty(mask)) {
        // Only the mask's place changes: elsewhere the copy equals the canvas, and laying a pixel over itself
        // gives it back, whatever the alpha.
        const QImage flat = maskOverWhite(mask);
        const QPoint at = MaskPlace(s.maskPos, canvas.size(), flat.size());
        const QRect area = QRect(at, flat.size()).intersected(canvas.rect());
        if (flat.isNull())
            return result;
        if (!area.isEmpty()) {
            QImage copy = canvas.copy(area);
            if (copy.isNull())
                return result;
            // The copy begins at the visible area, so the mask's place is shifted to match: a mask
            // at x = -20 has its area start at 0 and is drawn at -20 in the copy.
            drawMaskOn(copy, flat, at - area.topLeft());
            // Must come after drawMaskOn, which writes full alpha into the pixels it sets.
            effects.SetAlpha(copy, qint16(std::clamp(s.maskAlpha, 0, 255)));
            effects.OverlayBitmap(copy, canvas, area.left(), area.top(), true);
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto *row = reinterpret_cast<QRgb *>(canvas.scanLine(y));
                // Puts full alpha back over the blended area, as RGB32 pixels are expected to
                // carry it.
                for (int x = area.left(); x <= area.right(); ++x)
                    row[x] |= 0xFF000000u;
            }
        }
    }
    // Set only here, so ok() is false after any early return, even if radius or placed were
    // already filled in.
    result.picture = canvas;
    return result;
}
