/*
 * Converts, resizes, fills and copies pictures as raw four-byte pixels. Fill, CopyRect and
 * StretchCopy take four bytes per pixel without looking at the format, so pictures must be brought
 * to 32 bits first, as SetSize32 does through Ensure32. Ensure32 and SetSize32 build their result
 * in a local image and assign it last, so a failure leaves the caller's picture as it was.
 */
#include "content/bitmap/BitmapPixels.h"

#include <QColorSpace>
#include <QPixelFormat>

#include <algorithm>
#include <vector>

bool BitmapPixels::Ensure32(QImage &image)
{
    // A null picture counts as success, so callers that go on to touch pixels test IsEmpty as
    // well.
    if (image.isNull() || Is32(image.format()))
        return true;
    const QImage::Format target = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage converted = image.convertToFormat(target);
    if (converted.isNull())
        return false;
    image = converted;
    return true;
}

int BitmapPixels::BytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 0;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return bits < 8 ? 0 : bits / 8;
}

bool BitmapPixels::SetSize32(QImage &image, const QSize &size, QImage::Format format)
{
    if (image.size() == size && Is32(image.format())) {
        if (image.format() != format)
            image.reinterpretAsFormat(format);
        return true;
    }
    // This copy shares the pixels; converting it leaves image alone in case a later step fails.
    QImage old = image;
    if (!Ensure32(old))
        return false;
    QImage fresh(size, format);
    if (fresh.isNull())
        return size.isEmpty();
    // QImage leaves new pixel memory uninitialised, and CopyRect covers only the overlap.
    std::memset(fresh.bits(), 0, size_t(fresh.sizeInBytes()));
    if (!old.isNull())
        CopyRect(old, old.rect(), fresh, QPoint(0, 0));
    image = fresh;
    return true;
}

void BitmapPixels::Fill(QImage &image, const TChannelBytes &color)
{
    if (IsEmpty(image))
        return;
    const quint32 value = Pack(color);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::fill(row, row + image.width(), value);
    }
}

bool BitmapPixels::CopyForWriting(const QImage &source, QImage &target, bool withPixels)
{
    // Writing to a shared target would detach it and copy pixels for nothing. Equal row lengths
    // let one memcpy move the whole picture, and equal text keys matter because setText below
    // replaces or adds texts but leaves other old keys in place.
    const bool reuse = !target.isNull() && target.isDetached() && target.size() == source.size() &&
                       target.format() == source.format() && target.bytesPerLine() == source.bytesPerLine() &&
                       target.textKeys() == source.textKeys();
    if (!reuse && withPixels) {
        target = source;
        return target.bits() != nullptr; // detaches, copying the pixels
    }
    if (!reuse) {
        target = QImage(source.size(), source.format());
        if (target.isNull())
            return false;
    } else if (withPixels) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
    }
    // The assignment above brings these along by itself; a new or reused target has to be given
    // them.
    target.setDotsPerMeterX(source.dotsPerMeterX());
    target.setDotsPerMeterY(source.dotsPerMeterY());
    target.setOffset(source.offset());
    target.setColorSpace(source.colorSpace());
    for (const QString &key : source.textKeys())
        target.setText(key, source.text(key));
    return true;
}

void BitmapPixels::CopyRect(const QImage &source, const QRect &from, QImage &target, const QPoint &to)
{
    const QPoint shift = to - from.topLeft();
    // Cutting in target coordinates keeps both ends inside their pictures. Ten columns from x = 0
    // sent to x = -3 have a shift of -3, land on columns 0 to 6 and are read from source column 3
    // on.
    const QRect landing = from.intersected(source.rect()).translated(shift).intersected(target.rect());
    if (landing.isEmpty())
        return;
    const size_t bytes = size_t(landing.width()) * 4;
    for (int y = landing.top(); y <= landing.bottom(); ++y) {
        const uchar *in = source.constScanLine(y - shift.y()) + (landing.left() - shift.x()) * 4;
        std::memmove(target.scanLine(y) + landing.left() * 4, in, bytes);
    }
}

void BitmapPixels::StretchCopy(const QImage &source, QImage &target)
{
    if (IsEmpty(source) || IsEmpty(target))
        return;
    const int sw = source.width(), sh = source.height();
    const int tw = target.width(), th = target.height();
    std::vector<int> column(static_cast<size_t>(tw));
    // The 64-bit product cannot overflow, and x < tw keeps the result below sw. Stretching 3
    // columns to 5 reads columns 0, 0, 1, 1, 2.
    for (int x = 0; x < tw; ++x)
        column[size_t(x)] = int(qint64(x) * sw / tw);
    for (int y = 0; y < th; ++y) {
        const auto *in = reinterpret_cast<const quint32 *>(source.constScanLine(int(qint64(y) * sh / th)));
        auto *out = reinterpret_cast<quint32 *>(target.scanLine(y));
        for (int x = 0; x < tw; ++x)
            out[x] = in[column[size_t(x)]];
    }
}
