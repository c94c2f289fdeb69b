#pragma once

#include "content/bitmap/GraphicsTypes.h"

#include <QImage>
#include <QList>

// Small hand-made 32-bit pictures for the effects engine's tests, with pixels given and read as
// blue, green, red, alpha bytes.
class BitmapSamples
{
public:
    // A width x height ARGB32 picture whose pixels, in row order, are the given values.
    static QImage Picture(int width, int height, const QList<TChannelBytes> &pixels);
    // A picture with one channel set from the values (row order) and the other bytes at `rest`.
    static QImage ChannelPicture(int width, int height, int channel, const QList<int> &values, quint8 rest = 0);
    static QImage Filled(int width, int height, const TChannelBytes &color);
    // Random bytes, the same for the same seed.
    static QImage Random(int width, int height, quint32 seed);

    static TChannelBytes Pixel(const QImage &image, int x, int y);
    static void SetPixel(QImage &image, int x, int y, const TChannelBytes &value);
    // One channel of every pixel, in row order.
    static QList<int> Channel(const QImage &image, int channel);
    // The bytes of the pixels, row by row, without any padding.
    static QByteArray Bytes(const QImage &image);
};
