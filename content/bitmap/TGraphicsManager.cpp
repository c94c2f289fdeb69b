/*
 * Visits the pixels of a picture in row order and changes, paints or hands out those that the mask
 * lets through. The scanning calls make the picture 32-bit, get a MaskView from maskFor and pass a
 * handler to walk; the channel operations give theirs to walkPixels. Masks come from the shared
 * MaskBitmap, with MaskKey marking the pixels that pass and OutsideColor filling places the mask
 * does not reach. ScanRanges also overwrites Tag and WorkBitmap, so their contents last only until
 * its next call. Overlays crop source and mask to the destination before any pixel is written.
 */
#include "content/bitmap/TGraphicsManager.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/TGraphicsManagerParts.h"

#include <QPainter>

#include <algorithm>

// The engine's walkers, channel operations, masks and overlay. Its filters, geometry, block effects, column
// profiles and hidden data live in the files of the same name beside it.

using namespace GraphicsParts;

namespace {

// Block 258 gives red 2 and green 1, as 258 = 1 * 256 + 2.
quint32 blockPixel(qint64 number)
{
    // Red holds bits 0 to 7, green 8 to 15, blue 16 to 23 and the fourth byte the rest.
    return quint32((number >> 16) & 0xFF) | quint32((number >> 8) & 0xFF) << 8 | quint32(number & 0xFF) << 16 |
           quint32((number >> 24) & 0xFF) << 24;
}

} // namespace

TGraphicsManager::TGraphicsManager(QObject *Owner) : QObject(Owner)
{
}

bool TGraphicsManager::MaskView::passes(int x, int y) const
{
    // A view without bits lets every pixel through. Otherwise all four bytes must equal the key,
    // the alpha byte included.
    return !bits || BitmapPixels::Load(bits + y * bytesPerLine + x * 4) == key;
}

// A given mask goes before MaskBitmap. Where no usable mask is found the result is an empty view,
// which means no masking rather than an error.
TGraphicsManager::MaskView TGraphicsManager::maskFor(const QSize &size, QImage *given, bool masked)
{
    if (!masked)
        return {};
    QImage *mask = given ? given : (BitmapPixels::IsEmpty(MaskBitmap) ? nullptr : &MaskBitmap);
    if (!mask)
        return {};
    // A MaskBitmap that is too small is ignored. A given mask that is too small is overwritten, in
    // the caller's own picture, with MaskBitmap stretched to the size.
    if (mask->width() < size.width() || mask->height() < size.height()) {
        if (!given)
            return {};
        FitMask(*mask, size, true);
    }
    if (!BitmapPixels::Ensure32(*mask) || BitmapPixels::IsEmpty(*mask))
        return {};
    MaskView view;
    // The view keeps its own reference to the pixel data, so bits stays valid when the mask
    // picture is changed or replaced during the walk.
    view.picture = *mask;
    view.bits = view.picture.constBits();
    view.bytesPerLine = view.picture.bytesPerLine();
    view.key = BitmapPixels::Pack(MaskKey);
    return view;
}
// The walk with a handler that may move the position or stop. A move to another place goes on there (a
// HorzIndex past the row's end goes on at the start of the next row; it is taken down to its pixel's
// first byte); a move above or before the picture, or below its last row, ends the walk.
template<class Handler> bool TGraphicsManager::walk(QImage &Bitmap, const MaskView &mask, Handler handler)
{
    // bits() detaches a shared picture, so the pointer is taken once here. It holds only as long
    // as a handler changes pixels through the record and does not resize or reassign the picture.
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    const int rowBytes = Bitmap.width() * 4, height = Bitmap.height();
    int h = 0, v = 0;
    while (v < height) {
        if (h >= rowBytes) {
            h = 0;
            ++v;
            continue;
        }
        // The mask is tested after a move too: a handler that jumps to a blocked pixel is next
        // called at the first passing pixel after it.
        if (!mask.passes(h / 4, v)) {
            h += 4;
            continue;
        }
        quint8 *pixel = bits + v * line + h;
        const TIntensityRec rec{pixel, pixel + 1, pixel + 2, pixel + 3};
        int movedH = h, movedV = v;
        bool proceed = true;
        handler(rec, movedH, movedV, proceed);
        if (!proceed)
            return true;
        if (movedH == h && movedV == v) {
            h += 4;
            continue;
        }
        if (movedV >= height || movedV < 0 || movedH < 0)
            return true;
        // A move within the same pixel repeats it: going from 8 to 10 comes back to 8, and the
        // handler is called there again.
        h = movedH & ~3;
        v = movedV;
    }
    return true;
}

bool TGraphicsManager::ScanData(QImage &Bitmap, const TScanDataEvent &OnScanData, QImage *Mask)
{
    // Emptiness is tested first because Ensure32 accepts a null picture.
    if (BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap))
        return false;
    const MaskView mask = maskFor(Bitmap.size(), Mask, Masked);
    return walk(Bitmap, mask, [&](const TIntensityRec &rec, int &h, int &v, bool &proceed) {
        // Without a handler the walk ends at the first pixel that passes, and the call still
        // returns true.
        if (OnScanData)
            OnScanData(rec, h, v, proceed);
        else
            proceed = false;
    });
}

bool TGraphicsManager::MultiScan(QImage &ScanBitmap, QImage &LinesBitmap, const TMultiScanEvent &OnMultiScan,
                                 QImage *Mask)
{
    if (BitmapPixels::IsEmpty(ScanBitmap) || BitmapPixels::IsEmpty(LinesBitmap))
        return false;
    // Both conversions come before the row pointers are taken, since Ensure32 can replace a
    // picture's pixel memory.
    if (!BitmapPixels::Ensure32(LinesBitmap) || !BitmapPixels::Ensure32(ScanBitmap))
        return false;
    const MaskView mask = maskFor(ScanBitmap.size(), Mask, Masked);
    TMultiLines lines(size_t(LinesBitmap.height()));
    quint8 *bits = LinesBitmap.bits();
    for (size_t y = 0; y < lines.size(); ++y)
        lines[y] = bits + qsizetype(y) * LinesBitmap.bytesPerLine();
    return walk(ScanBitmap, mask, [&](const TIntensityRec &rec, int &h, int &v, bool &proceed) {
        if (OnMultiScan)
            OnMultiScan(rec, h, v, lines, proceed);
    });
}

// Numbers the blocks row by row, writes each block's number into its pixels of WorkBitmap and
// leaves the block count in Tag. BlockSize must be at least 1. A 10 by 7 picture with blocks of 4
// has 3 across and 2 down, so Tag is 6, and the pixel at x = 9, y = 5 belongs to block 1 * 3 + 2 =
// 5.
bool TGraphicsManager::numberBlocks(const QSize &size, int BlockSize)
{
    const qint64 across = (qint64(size.width()) + BlockSize - 1) / BlockSize;
    const qint64 down = (qint64(size.height()) + BlockSize - 1) / BlockSize;
    Tag = int(across * down);
    if (WorkBitmap.size() != size || WorkBitmap.format() != QImage::Format_ARGB32)
        WorkBitmap = QImage(size, QImage::Format_ARGB32);
    if (WorkBitmap.isNull())
        return false;
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(WorkBitmap.scanLine(y));
        const qint64 first = qint64(y / BlockSize) * across;
        // left is 64-bit so that adding a very large BlockSize cannot overflow; blocks at the
        // right edge are cut to the picture.
        for (qint64 left = 0, block = 0; left < size.width(); left += BlockSize, ++block) {
            const qint64 right = std::min<qint64>(left + BlockSize, size.width());
            std::fill(row + left, row + right, blockPixel(first + block));
        }
    }
    return true;
}

bool TGraphicsManager::ScanRanges(QImage &Bitmap, int BlockSize, const TScanRangesEvent &OnScanRanges, QImage *Mask)
{
    if (BitmapPixels::IsEmpty(Bitmap) || BlockSize < 1 || !BitmapPixels::Ensure32(Bitmap))
        return false;
    if (!numberBlocks(Bitmap.size(), BlockSize))
        return false;
    // Rounds up just as numberBlocks does, so the index given to the handler equals the number
    // stored in WorkBitmap.
    const qint64 across = (qint64(Bitmap.width()) + BlockSize - 1) / BlockSize;
    const MaskView mask = maskFor(Bitmap.size(), Mask, Masked);
    return walk(Bitmap, mask, [&](const TIntensityRec &rec, int &h, int &v, bool &proceed) {
        if (!OnScanRanges)
            return;
        const int x = h / 4;
        const int index = int(qint64(v / BlockSize) * across + x / BlockSize);
        // The range may reach past the picture's edge; it is limited only so that its right and
        // bottom ends still fit an int.
        const QRect range(x, v, std::min(BlockSize, INT_MAX - x), std::min(BlockSize, INT_MAX - v));
        OnScanRanges(rec, h, v, index, range, proceed);
    });
}

bool TGraphicsManager::Invert(QImage &Bitmap, const TChannelMask &Channels)
{
    // With no channel selected the picture is left as it is and the result is false.
    if (!AnyChannel(Channels))
        return false;
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        for (int i = 0; i < list.count; ++i)
            p[list.index[i]] = quint8(255 - p[list.index[i]]);
    });
}

bool TGraphicsManager::Adjust(QImage &Bitmap, const TChannelMask &Channels, const TChannelValues &Deltas,
                              const TChannelMask &WrapFlags)
{
    if (!AnyChannel(Channels))
        return false;
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        for (int i = 0; i < list.count; ++i) {
            const size_t c = size_t(list.index[i]);
            // Wrapping adds modulo 256: 250 + 10 gives 4, and a delta of -10 becomes 246, which
            // turns 5 into 251. The other branch adds in int, so the sum reaches clampByte with
            // its sign and full size.
            p[c] = WrapFlags[c] ? quint8(p[c] + quint8(Deltas[c])) : clampByte(int(p[c]) + int(Deltas[c]));
        }
    });
}

bool TGraphicsManager::SetChannels(QImage &Bitmap, const TChannelMask &Channels, const TChannelValues &Values)
{
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        // Only the low byte of a value is stored: 256 writes 0 and -1 writes 255.
        for (int i = 0; i < list.count; ++i)
            p[list.index[i]] = quint8(Values[size_t(list.index[i])]);
    });
}

bool TGraphicsManager::ReplaceByChannel(QImage &Bitmap, int Channel, quint8 Low, quint8 High,
                                        const TChannelBytes &Color, bool Inside)
{
    if (!valid(Channel))
        return false;
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        // With Low above High no value is in range, so Inside = false then replaces each pixel
        // visited.
        const bool inRange = Low <= p[Channel] && p[Channel] <= High;
        if (inRange == Inside)
            std::memcpy(p, Color.data(), 4);
    });
}

bool TGraphicsManager::passesRanges(const quint8 *pixel, const TChannelBytes &Lows, const TChannelBytes &Highs,
                                    const TChannelMask &OutsideFlags, bool Invert, bool UseAlpha) const
{
    bool inRange[4];
    for (size_t c = 0; c < 4; ++c)
        inRange[c] = (Lows[c] <= pixel[c] && pixel[c] <= Highs[c]) != bool(OutsideFlags[c]);
    // The channels are joined with "or", after OutsideFlags has flipped the single tests; Invert
    // flips the joined result. To demand that all tested channels lie in their ranges, set all
    // OutsideFlags and Invert: the pixel then passes only if no channel is outside.
    const bool any = inRange[0] || inRange[1] || inRange[2] || (UseAlpha && inRange[3]);
    return any != Invert;
}

bool TGraphicsManager::ReplaceByRanges(QImage &Bitmap, const TChannelBytes &Lows, const TChannelBytes &Highs,
                                       const TChannelBytes &Color, const TChannelMask &OutsideFlags, bool Invert,
                                       bool UseAlpha)
{
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        // Color replaces all four bytes, alpha too, even when UseAlpha is false and alpha had no
        // part in the test.
        if (passesRanges(p, Lows, Highs, OutsideFlags, Invert, UseAlpha))
            std::memcpy(p, Color.data(), 4);
    });
}

bool TGraphicsManager::PaintByChannel(QImage &Bitmap, QPainter &DC, int X, int Y, int Channel, quint8 Low, quint8 High,
                                      bool Outside)
{
    if (!valid(Channel))
        return false;
    // The pen and render hint are changed below; save and restore give the caller's painter back
    // its own.
    DC.save();
    DC.setRenderHint(QPainter::Antialiasing, false);
    const bool done = walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int y) {
        const bool inRange = Low <= p[Channel] && p[Channel] <= High;
        if (inRange != Outside) {
            // A QColor made from three values is opaque, so the pixel's alpha byte does not affect
            // the painting.
            DC.setPen(QColor(p[ChannelRed], p[ChannelGreen], p[ChannelBlue]));
            DC.drawPoint(x + X, y + Y);
        }
    });
    DC.restore();
    return done;
}

bool TGraphicsManager::PaintByRanges(QImage &Bitmap, QPainter &DC, int X, int Y, const TChannelBytes &Lows,
                                     const TChannelBytes &Highs, const TChannelMask &OutsideFlags, bool Invert,
                                     bool UseAlpha)
{
    DC.save();
    DC.setRenderHint(QPainter::Antialiasing, false);
    const bool done = walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int y) {
        if (passesRanges(p, Lows, Highs, OutsideFlags, Invert, UseAlpha)) {
            DC.setPen(QColor(p[ChannelRed], p[ChannelGreen], p[ChannelBlue]));
            DC.drawPoint(x + X, y + Y);
        }
    });
    DC.restore();
    return done;
}

// Fits MaskBitmap, not Target's former picture, to Size: stretched over the whole, or centred at
// its own scale with the excess cut off. Target becomes null when the new picture cannot be made.
void TGraphicsManager::FitMask(QImage &Target, const QSize &Size, bool Stretch)
{
    BitmapPixels::Ensure32(MaskBitmap);
    const QImage mask = MaskBitmap; // Target may be MaskBitmap itself
    const int w = Size.width(), h = Size.height(), mw = mask.width(), mh = mask.height();
    QImage fitted(Size, mask.isNull() ? QImage::Format_ARGB32 : mask.format());
    if (fitted.isNull()) {
        Target = QImage();
        return;
    }
    std::memset(fitted.bits(), 0, size_t(fitted.sizeInBytes()));
    // A mask that is smaller in either direction leaves a border when centred; the copy below then
    // overwrites the part it covers.
    if (mw < w || mh < h)
        BitmapPixels::Fill(fitted, OutsideColor);
    if (!BitmapPixels::IsEmpty(mask)) {
        if (Stretch) {
            BitmapPixels::StretchCopy(mask, fitted);
        } else {
            // Width and height are treated separately, so one may be cut while the other is
            // padded. A mask 10 wide fitted to 4 gives columns 3 to 6; one 4 wide fitted to 10 is
            // taken whole and placed at column 3.
            const int left = std::clamp((mw - w) / 2, 0, mw), right = std::clamp(left + w, 0, mw);
            const int top = std::clamp((mh - h) / 2, 0, mh), bottom = std::clamp(top + h, 0, mh);
            const QPoint to(mw < w ? (w - mw) / 2 : 0, mh < h ? (h - mh) / 2 : 0);
            BitmapPixels::CopyRect(mask, QRect(left, top, right - left, bottom - top), fitted, to);
        }
    }
    Target = fitted;
}

void TGraphicsManager::ResizeMask(const QSize &Size, bool Stretch)
{
    QImage fitted;
    // Going through a local picture keeps the old MaskBitmap when the fitting fails.
    FitMask(fitted, Size, Stretch);
    if (!fitted.isNull())
        MaskBitmap = fitted;
}

// Cuts a rectangle placed at X, Y to the destination and moves a negative position to 0. A width
// of 10 at X = -3 becomes 7 at X = 0, and 5 if the destination is 5 wide. True may come with an
// empty Size when nothing overlaps, so callers test for that.
bool TGraphicsManager::ClipToDest(QSize &Size, const QSize &DestSize, int &X, int &Y)
{
    qint64 w = Size.width(), h = Size.height();
    if (X < 0) {
        w = std::max<qint64>(w + X, 0);
        X = 0;
    }
    if (Y < 0) {
        h = std::max<qint64>(h + Y, 0);
        Y = 0;
    }
    // Stored before the destination is tested, so Size matches the moved X and Y even when the
    // result is false.
    Size = QSize(int(w), int(h));
    if (DestSize.width() <= 0 || DestSize.height() <= 0)
        return false;
    if (X + w > DestSize.width())
        w = std::max(DestSize.width() - X, 0);
    if (Y + h > DestSize.height())
        h = std::max(DestSize.height() - Y, 0);
    Size = QSize(int(w), int(h));
    return true;
}

bool TGraphicsManager::CropToDest(const QImage &Source, QImage &Temp, const QSize &DestSize, int &X, int &Y)
{
    // ClipToDest moves negative positions to 0, but the amount cut off is where the copy has to
    // start in Source: X = -3 skips its first 3 columns.
    const qint64 x0 = X, y0 = Y;
    QSize size = Source.isNull() ? QSize(0, 0) : Source.size();
    if (!ClipToDest(size, DestSize, X, Y))
        return false;
    // An empty size is handled apart because QImage::copy takes a null rectangle to mean the whole
    // picture.
    Temp = size.isEmpty() ? QImage()
                          : Source.copy(QRect(int(std::max<qint64>(-x0, 0)), int(std::max<qint64>(-y0, 0)),
                                              size.width(), size.height()));
    return true;
}

// The mask is laid out in destination coordinates, so pixel 0, 0 of MaskTemp is mask pixel X, Y.
// For 10 columns at X = 20 and a mask 25 wide, columns 0 to 4 come from mask columns 20 to 24 and
// columns 5 to 9 keep OutsideColor.
void TGraphicsManager::CropMask(QImage &MaskTemp, QSize Size, const QSize &DestSize, int X, int Y)
{
    ClipToDest(Size, DestSize, X, Y);
    BitmapPixels::Ensure32(MaskBitmap);
    MaskTemp = QImage(Size, MaskBitmap.isNull() ? QImage::Format_ARGB32 : MaskBitmap.format());
    BitmapPixels::Fill(MaskTemp, OutsideColor);
    BitmapPixels::CopyRect(MaskBitmap, QRect(X, Y, Size.width(), Size.height()), MaskTemp, QPoint(0, 0));
}

bool TGraphicsManager::OverlayBitmap(const QImage &Source, QImage &Dest, int X, int Y, bool UseAlpha)
{
    return overlay(Source, Dest, X, Y, UseAlpha, Masked);
}

bool TGraphicsManager::overlay(const QImage &Source, QImage &Dest, int X, int Y, bool UseAlpha, bool masked)
{
    QImage temp;
    // From here X and Y are the clipped position, and temp is a separate picture, so its
    // conversion leaves Source unchanged.
    if (!CropToDest(Source, temp, Dest.size(), X, Y))
        return false;
    if (BitmapPixels::IsEmpty(temp) || !BitmapPixels::Ensure32(temp) || !BitmapPixels::Ensure32(Dest))
        return false;
    QImage maskTemp;
    MaskView mask;
    if (masked && !BitmapPixels::IsEmpty(MaskBitmap)) {
        CropMask(maskTemp, temp.size(), Dest.size(), X, Y);
        // The cropped mask already has the size of temp, so its pixels line up with temp's x and y
        // in the loop.
        mask = maskFor(temp.size(), &maskTemp, true);
    }
    quint8 *bits = Dest.bits();
    const qsizetype line = Dest.bytesPerLine();
    const int width = temp.width(), height = temp.height();
    for (int y = 0; y < height; ++y) {
        const quint8 *in = temp.constScanLine(y);
        quint8 *out = bits + (y + Y) * line + qsizetype(X) * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            if (!mask.passes(x, y))
                continue;
            if (UseAlpha) {
                // The source's fourth byte is the share of the destination that stays: 255 keeps
                // its colour and 0 takes the source's. With a = 51, a destination byte of 100 and
                // a source byte of 200 give (5100 + 40800) / 255 = 180.
                const unsigned a = in[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = quint8((a * out[c] + (255 - a) * in[c]) / 255);
                out[3] = quint8(a);
            } else {
                std::memcpy(out, in, 4);
            }
        }
    }
    return true;
}
