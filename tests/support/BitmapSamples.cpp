/*
 * Builds 32-bit images from channel bytes and reads them back by direct access to the scan lines,
 * so no colour conversion gets between a test and the stored bytes. A pixel is the four bytes at x
 * * 4 of its row. The functions keep no state and leave coordinates and channel numbers to the
 * caller.
 */
#include "BitmapSamples.h"

#include <QRandomGenerator>

#include <cstring>

// Pixels not given stay zero and surplus ones are ignored. With width 3, value 4 goes to x = 4 % 3
// = 1, y = 4 / 3 = 1.
QImage BitmapSamples::Picture(int width, int height, const QList<TChannelBytes> &pixels)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so a short list would otherwise leave random pixels.
    image.fill(0);
    for (int i = 0; i < pixels.size() && i < width * height; ++i)
        SetPixel(image, i % width, i / width, pixels[i]);
    return image;
}

// The channel is the byte offset in the pixel, 0 to 3. With width 2 and channel 2, value 3 goes to
// byte 1 * 4 + 2 = 6 of row 1.
QImage BitmapSamples::ChannelPicture(int width, int height, int channel, const QList<int> &values, quint8 rest)
{
    QImage image = Filled(width, height, {rest, rest, rest, rest});
    for (int i = 0; i < values.size() && i < width * height; ++i)
        image.scanLine(i / width)[(i % width) * 4 + channel] = quint8(values[i]);
    return image;
}

QImage BitmapSamples::Filled(int width, int height, const TChannelBytes &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            SetPixel(image, x, y, color);
    }
    return image;
}

QImage BitmapSamples::Random(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; ++x)
            image.scanLine(y)[x] = quint8(random.bounded(256));
    }
    return image;
}

TChannelBytes BitmapSamples::Pixel(const QImage &image, int x, int y)
{
    TChannelBytes value;
    std::memcpy(value.data(), image.constScanLine(y) + x * 4, 4);
    return value;
}

void BitmapSamples::SetPixel(QImage &image, int x, int y, const TChannelBytes &value)
{
    std::memcpy(image.scanLine(y) + x * 4, value.data(), 4);
}

QList<int> BitmapSamples::Channel(const QImage &image, int channel)
{
    QList<int> values;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            values << image.constScanLine(y)[x * 4 + channel];
    }
    return values;
}

QByteArray BitmapSamples::Bytes(const QImage &image)
{
    // Scan lines are padded to four bytes: an 8-bit image 3 pixels wide gives 3 * 8 / 8 = 3 bytes
    // a row here, not 4.
    const int rowBytes = image.width() * image.depth() / 8;
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);
    return bytes;
}
