/*
 * Turns, freely rotates and resizes 32-bit pictures. The flips and quarter turns share one routine
 * that sends each source pixel to its new place, while free rotation walks the destination and
 * fetches a source pixel for each spot. A free rotation first normalizes its angle, hands exact
 * quarter turns to the first routine, then reduces the angle to one quadrant, from which both the
 * new size and the rotation frame are computed. Both paths read the object's mask settings. The
 * resizing methods keep the proportions of the picture.
 */
#include "content/bitmap/TGraphicsManager.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/NearestRounding.h"

#include <algorithm>
#include <cmath>

// The engine's geometry: flips, quarter turns, free rotation and the fitting of sizes.

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;

bool sameAngle(double a, double b)
{
    // At the quarter turns compared here the tolerance is smaller than the gap between
    // neighbouring doubles, so only the exact value matches and an angle one step away is rotated
    // freely.
    const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-16, 1e-16);
    return std::fabs(a - b) <= epsilon;
}

} // namespace

bool TGraphicsManager::FlipVertical(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::FlipVertical, Masked);
}

bool TGraphicsManager::FlipHorizontal(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::FlipHorizontal, Masked);
}

bool TGraphicsManager::Rotate180(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::Half, Masked);
}

bool TGraphicsManager::Rotate90(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::Left, Masked);
}

bool TGraphicsManager::Rotate270(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::Right, Masked);
}

bool TGraphicsManager::turn(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, Turn kind, bool masked)
{
    if (BitmapPixels::IsEmpty(Source) || !BitmapPixels::Ensure32(Source))
        return false;
    const QImage source = Source; // holds the pixels while Dest, which may be Source, is rebuilt
    const int w = source.width(), h = source.height();
    const bool across = kind == Turn::Left || kind == Turn::Right;
    if (!BitmapPixels::SetSize32(Dest, across ? QSize(h, w) : QSize(w, h), source.format()))
        return false;
    QImage fitted; // MaskBitmap stretched to Source by the mask rules
    MaskView mask;
    // The background is needed only with a mask: without one, every destination pixel is
    // overwritten by the copy.
    if (masked && !BitmapPixels::IsEmpty(MaskBitmap)) {
        mask = maskFor(source.size(), &fitted, true);
        if (BackColor)
            BitmapPixels::Fill(Dest, *BackColor);
    }
    auto *out = reinterpret_cast<quint32 *>(Dest.bits());
    const qsizetype line = Dest.bytesPerLine() / 4;
    auto copy = [&](auto place) {
        for (int y = 0; y < h; ++y) {
            const auto *in = reinterpret_cast<const quint32 *>(source.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                // The mask is tested at source coordinates, so it turns along with the picture and
                // need not be turned itself.
                if (mask.passes(x, y)) {
                    const QPoint to = place(x, y);
                    out[to.y() * line + to.x()] = in[x];
                }
            }
        }
    };
    switch (kind) {
    case Turn::FlipVertical:
        copy([&](int x, int y) { return QPoint(x, h - 1 - y); });
        break;
    case Turn::FlipHorizontal:
        copy([&](int x, int y) { return QPoint(w - 1 - x, y); });
        break;
    case Turn::Half:
        copy([&](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); });
        break;
    case Turn::Left:
        // Counter-clockwise: in a picture 3 wide and 2 high, the top right pixel (2, 0) goes to
        // (0, 0) and the top left one to (0, 2).
        copy([&](int x, int y) { return QPoint(y, w - 1 - x); });
        break;
    case Turn::Right:
        // Clockwise: in the same 3 by 2 picture, (0, 0) goes to (1, 0), the top right of the new
        // one.
        copy([&](int x, int y) { return QPoint(h - 1 - y, x); });
        break;
    }
    return true;
}

void TGraphicsManager::NormalizeAngle(double &Angle)
{
    if (!std::isfinite(Angle))
        return;
    // Brings large angles near the range at once, so the loops below take few steps. The remainder
    // keeps its sign and can still be negative.
    if (std::fabs(Angle) >= 2 * TwoPi)
        Angle = std::fmod(Angle, TwoPi);
    // This loop must come first: a tiny negative angle such as -1e-20 rounds to exactly TwoPi
    // here, and the next loop then takes it to 0.
    while (Angle < 0)
        Angle += TwoPi;
    while (Angle >= TwoPi)
        Angle -= TwoPi;
}

// Expects an angle from 0 up to, but not including, TwoPi. Quadrants 1 and 3 are mirrored rather
// than shifted: 120 degrees gives 60 and 1, 240 gives 60 and 2, 300 gives 60 and 3.
int TGraphicsManager::ReduceAngle(double &Angle)
{
    if (Angle >= Pi / 2 && Angle < Pi) {
        Angle = Pi - Angle;
        return 1;
    }
    if (Angle >= Pi && Angle < 3 * Pi / 2) {
        Angle -= Pi;
        return 2;
    }
    if (Angle >= 3 * Pi / 2 && Angle < TwoPi) {
        Angle = TwoPi - Angle;
        return 3;
    }
    return 0;
}

// Computes the box around the rotated picture. The angle must already be reduced, so that sine and
// cosine are not negative and the terms add up: 100 by 50 at 30 degrees gives 112 by 93.
bool TGraphicsManager::RotatedSize(const QSize &Size, QSize &NewSize, double Angle)
{
    if (Size.width() <= 0 || Size.height() <= 0)
        return false;
    const NearestRounding nearest;
    const double c = std::cos(Angle), s = std::sin(Angle);
    const double w = Size.width() / 2.0, h = Size.height() / 2.0;
    NewSize = QSize(int(std::lrint(2 * (c * w + s * h))), int(std::lrint(2 * (s * w + c * h))));
    return true;
}

TGraphicsManager::TRotationFrame TGraphicsManager::RotationFrame(const QSize &SourceSize, const QSize &NewSize,
                                                                 double ReducedAngle, int Quadrant)
{
    // The whole angle is a, pi - a, pi + a or 2 pi - a.
    const double c = std::cos(ReducedAngle), s = std::sin(ReducedAngle);
    TRotationFrame frame;
    // Restores the signs of the whole angle: cosine is negative in quadrants 1 and 2, sine in 2
    // and 3.
    frame.Cos = (Quadrant == 1 || Quadrant == 2) ? -c : c;
    frame.Sin = (Quadrant == 2 || Quadrant == 3) ? -s : s;
    frame.SourceHalfWidth = SourceSize.width() / 2;
    frame.SourceHalfHeight = SourceSize.height() / 2;
    frame.HalfWidth = NewSize.width() / 2;
    frame.HalfHeight = NewSize.height() / 2;
    return frame;
}

bool TGraphicsManager::Rotate(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, double Angle)
{
    return rotate(Source, Dest, BackColor, Angle, Masked);
}

bool TGraphicsManager::rotate(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, double Angle, bool masked)
{
    if (!std::isfinite(Angle) || BitmapPixels::IsEmpty(Source) || !BitmapPixels::Ensure32(Source))
        return false;
    NormalizeAngle(Angle);
    const QImage source = Source; // holds the pixels while Dest, which may be Source, is rebuilt
    if (std::fabs(Angle) <= 1e-16) {
        if (!BitmapPixels::SetSize32(Dest, source.size(), source.format()))
            return false;
        if (BackColor)
            BitmapPixels::Fill(Dest, *BackColor);
        return overlay(source, Dest, 0, 0, false, masked);
    }
    if (sameAngle(Angle, Pi / 2))
        return turn(Source, Dest, BackColor, Turn::Left, masked);
    if (sameAngle(Angle, Pi))
        return turn(Source, Dest, BackColor, Turn::Half, masked);
    if (sameAngle(Angle, 3 * Pi / 2))
        return turn(Source, Dest, BackColor, Turn::Right, masked);

    // Angle itself stays whole, because the mask is rotated by it further down.
    double reduced = Angle;
    const int quadrant = ReduceAngle(reduced);
    QSize newSize;
    if (!RotatedSize(source.size(), newSize, reduced) || newSize.isEmpty())
        return false;
    if (!BitmapPixels::SetSize32(Dest, newSize, source.format()))
        return false;
    // Corners whose source point lies outside the picture are skipped by the loop, so only this
    // fill colours them.
    if (BackColor)
        BitmapPixels::Fill(Dest, *BackColor);
    QImage turnedMask;
    MaskView mask;
    if (masked && !BitmapPixels::IsEmpty(MaskBitmap)) {
        // Here the mask is tested at destination coordinates, so it must be rotated too. Passing
        // false keeps the inner call from rotating the mask again.
        rotate(MaskBitmap, turnedMask, &OutsideColor, Angle, false);
        mask = maskFor(newSize, &turnedMask, true);
    }
    const TRotationFrame frame = RotationFrame(source.size(), newSize, reduced, quadrant);
    const int w = source.width(), h = source.height();
    const auto *in = reinterpret_cast<const quint32 *>(source.constBits());
    const qsizetype inLine = source.bytesPerLine() / 4;
    auto *out = reinterpret_cast<quint32 *>(Dest.bits());
    const qsizetype outLine = Dest.bytesPerLine() / 4;
    const NearestRounding nearest;
    // Walking the destination leaves no holes between rotated pixels; a source pixel may be used
    // more than once or not at all.
    for (int y = 0; y < newSize.height(); ++y) {
        quint32 *row = out + y * outLine;
        for (int x = 0; x < newSize.width(); ++x) {
            if (!mask.passes(x, y))
                continue;
            const QPoint s = RotatePoint(x, y, frame);
            if (s.x() >= 0 && s.x() < w && s.y() >= 0 && s.y() < h)
                row[x] = in[s.y() * inLine + s.x()];
        }
    }
    return true;
}

bool TGraphicsManager::FitProportional(const QSize &SourceSize, QSize &Size)
{
    const qint64 sw = SourceSize.width(), sh = SourceSize.height();
    qint64 tw = Size.width(), th = Size.height();
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0)
        return false;
    // The side with the larger ratio limits the fit: 200 by 100 into 50 by 50 compares 2 with 4,
    // so the width stays 50 and the height becomes 25.
    if (double(sh) / double(th) > double(sw) / double(tw))
        tw = th * sw / sh;
    else
        th = tw * sh / sw;
    Size = QSize(int(std::min<qint64>(tw, INT_MAX)), int(std::min<qint64>(th, INT_MAX)));
    // Division rounds down, so a very thin picture can lose a side: 1000 by 1 into 100 by 100
    // gives height 0 and false, with Size already changed.
    return tw > 0 && th > 0;
}

bool TGraphicsManager::StretchToSize(const QImage &Source, QImage &Target, QSize Size)
{
    if (BitmapPixels::IsEmpty(Source) || !FitProportional(Source.size(), Size))
        return false;
    // Size already has the right proportions here. The fast mode picks existing pixels and blends
    // no colours.
    QImage stretched = Source.scaled(Size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (stretched.isNull())
        return false;
    Target = stretched;
    return true;
}

// Size is a limit, not a promise: the result keeps its proportions and may be smaller on one side.
// On failure Bitmap is unchanged.
bool TGraphicsManager::ResizeBitmap(QImage &Bitmap, const QSize &Size)
{
    if (BitmapPixels::IsEmpty(Bitmap) || Size.width() < 1 || Size.height() < 1)
        return false;
    if (Bitmap.size() == Size)
        return true;
    QImage resized;
    if (!StretchToSize(Bitmap, resized, Size))
        return false;
    Bitmap = resized;
    return true;
}
