#pragma once

#include "content/bitmap/GraphicsTypes.h"

#include <QImage>

#include <cstring>

// Pixel-level helpers of the effects engine over QImage's 32-bit formats (ARGB32 and RGB32, both blue,
// green, red, alpha in memory). Copies here move all four bytes as they are; QPainter would force the alpha
// byte of an RGB32 picture.
class BitmapPixels
{
public:
    static bool IsEmpty(const QImage &image) { return image.isNull() || image.width() < 1 || image.height() < 1; }
    static bool Is32(QImage::Format format)
    {
        return format == QImage::Format_ARGB32 || format == QImage::Format_RGB32;
    }

    // Switches a picture to 32 bits per pixel: premultiplied and other formats with alpha become ARGB32,
    // the rest RGB32 (alpha bytes 255). Returns false when the conversion failed (out of memory).
    static bool Ensure32(QImage &image);

    // Bytes per pixel of a format: 0 below 8 bits (Mono, MonoLSB), else the depth in bytes (Indexed8 and
    // Grayscale8 1, RGB555 and RGB16 2, RGB888 3, RGB32 and ARGB32 4).
    static int BytesPerPixel(QImage::Format format);

    // Gives a picture a size in a 32-bit format; the pixels it had stay where both sizes overlap and new
    // pixels are zero. A picture of that size keeps its bytes (only its format is read anew).
    static bool SetSize32(QImage &image, const QSize &size, QImage::Format format);

    static void Fill(QImage &image, const TChannelBytes &color);

    // Makes target what assigning source would (size, format, pixels, resolution, texts) and gives it pixel
    // memory of its own, reusing the target's when it fits. When the caller writes every pixel anyway
    // (withPixels false) the pixels are not copied.
    static bool CopyForWriting(const QImage &source, QImage &target, bool withPixels);

    // Copies the part of rectangle `from` of source that lies in both pictures to target at `to`.
    static void CopyRect(const QImage &source, const QRect &from, QImage &target, const QPoint &to);

    // Copies the whole source onto the whole target, nearest pixel (no new pixel values appear, so a mask
    // keeps its key colour).
    static void StretchCopy(const QImage &source, QImage &target);

    static quint32 Pack(const TChannelBytes &bytes)
    {
        return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    }
    static quint32 Load(const quint8 *pixel)
    {
        quint32 value;
        std::memcpy(&value, pixel, 4);
        return value;
    }
};
