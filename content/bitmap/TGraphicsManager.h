#pragma once

#include "content/bitmap/GraphicsTypes.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class QIODevice;
class QPainter;

// Pixel effects on QImages of 32 bits per pixel (ARGB32 or RGB32; a picture an operation walks is switched
// to one of them and stays so). Every operation walks the picture in row order; with Masked set, only pixels
// whose mask pixel equals MaskKey are touched. Handlers are given per call, so an engine may be used again
// from inside a handler. Used on the user interface thread.
class TGraphicsManager : public QObject
{
    Q_OBJECT
public:
    explicit TGraphicsManager(QObject *Owner = nullptr);

    bool Masked = false;
    QImage WorkBitmap;                         // block map of the last ScanRanges (32 bits: the block number)
    QImage MaskBitmap;                         // the mask picture
    TChannelBytes OutsideColor{0, 0, 0, 0};    // mask areas the mask picture does not cover
    TChannelBytes MaskKey{255, 255, 255, 255}; // mask pixel value that lets a pixel be processed
    int Tag = 0;                               // number of blocks of the last ScanRanges

    // Walkers. A Mask given here is used (and, when smaller than the picture, rebuilt from MaskBitmap
    // stretched to it); without one, MaskBitmap is used when it covers the picture.
    bool ScanData(QImage &Bitmap, const TScanDataEvent &OnScanData, QImage *Mask = nullptr);
    bool MultiScan(QImage &ScanBitmap, QImage &LinesBitmap, const TMultiScanEvent &OnMultiScan, QImage *Mask = nullptr);
    bool ScanRanges(QImage &Bitmap, int BlockSize, const TScanRangesEvent &OnScanRanges, QImage *Mask = nullptr);

    // Hidden data in the lowest bit of picture bytes (the picture's own format; below 8 bits it becomes
    // Indexed8). Throw EDataSizeIsZero and EDataSizeExceeded; false for a Step below 1 or a negative Offset.
    bool TransferData(QByteArray &Stream, QImage &Bitmap, bool Extract, bool UseStep, int Step, int Offset,
                      const TLoadDataEvent &OnLoadData = {}, const TSaveDataEvent &OnSaveData = {});
    bool LoadData(const QByteArray &Stream, QImage &Bitmap, bool UseStep, int Step, int Offset);
    bool SaveData(QByteArray &Stream, QImage &Bitmap, bool UseStep, int Size, int Step, int Offset);

    bool InvertChannel(QImage &Bitmap, int Channel) { return valid(Channel) && Invert(Bitmap, only(Channel)); }
    bool Invert(QImage &Bitmap, const TChannelMask &Channels);
    bool InvertRed(QImage &Bitmap) { return InvertChannel(Bitmap, ChannelRed); }
    bool InvertGreen(QImage &Bitmap) { return InvertChannel(Bitmap, ChannelGreen); }
    bool InvertBlue(QImage &Bitmap) { return InvertChannel(Bitmap, ChannelBlue); }
    bool InvertAlpha(QImage &Bitmap) { return InvertChannel(Bitmap, ChannelAlpha); }

    bool AdjustChannel(QImage &Bitmap, int Channel, qint16 Delta, bool Wrap)
    {
        return valid(Channel) && Adjust(Bitmap, only(Channel), valueAt(Channel, Delta), only(Channel, Wrap));
    }
    // Wrapping channels add the low byte of their delta modulo 256, the others are clamped to 0 to 255.
    bool Adjust(QImage &Bitmap, const TChannelMask &Channels, const TChannelValues &Deltas,
                const TChannelMask &WrapFlags);
    bool AdjustRed(QImage &Bitmap, qint16 Delta, bool Wrap) { return AdjustChannel(Bitmap, ChannelRed, Delta, Wrap); }
    bool AdjustGreen(QImage &Bitmap, qint16 Delta, bool Wrap)
    {
        return AdjustChannel(Bitmap, ChannelGreen, Delta, Wrap);
    }
    bool AdjustBlue(QImage &Bitmap, qint16 Delta, bool Wrap) { return AdjustChannel(Bitmap, ChannelBlue, Delta, Wrap); }
    bool AdjustAlpha(QImage &Bitmap, qint16 Delta, bool Wrap)
    {
        return AdjustChannel(Bitmap, ChannelAlpha, Delta, Wrap);
    }

    bool SetChannel(QImage &Bitmap, int Channel, qint16 Value)
    {
        return valid(Channel) && SetChannels(Bitmap, only(Channel), valueAt(Channel, Value));
    }
    // Stores the low byte of each selected value; with no channel selected the picture is only converted.
    bool SetChannels(QImage &Bitmap, const TChannelMask &Channels, const TChannelValues &Values);
    bool SetRed(QImage &Bitmap, qint16 Value) { return SetChannel(Bitmap, ChannelRed, Value); }
    bool SetGreen(QImage &Bitmap, qint16 Value) { return SetChannel(Bitmap, ChannelGreen, Value); }
    bool SetBlue(QImage &Bitmap, qint16 Value) { return SetChannel(Bitmap, ChannelBlue, Value); }
    bool SetAlpha(QImage &Bitmap, qint16 Value) { return SetChannel(Bitmap, ChannelAlpha, Value); }

    // A pixel whose byte in Channel lies in Low to High (Inside) or outside it (not Inside) gets Color.
    bool ReplaceByChannel(QImage &Bitmap, int Channel, quint8 Low, quint8 High, const TChannelBytes &Color,
                          bool Inside);
    bool ReplaceByRed(QImage &B, quint8 Low, quint8 High, const TChannelBytes &Color, bool Inside)
    {
        return ReplaceByChannel(B, ChannelRed, Low, High, Color, Inside);
    }
    bool ReplaceByGreen(QImage &B, quint8 Low, quint8 High, const TChannelBytes &Color, bool Inside)
    {
        return ReplaceByChannel(B, ChannelGreen, Low, High, Color, Inside);
    }
    bool ReplaceByBlue(QImage &B, quint8 Low, quint8 High, const TChannelBytes &Color, bool Inside)
    {
        return ReplaceByChannel(B, ChannelBlue, Low, High, Color, Inside);
    }
    bool ReplaceByAlpha(QImage &B, quint8 Low, quint8 High, const TChannelBytes &Color, bool Inside)
    {
        return ReplaceByChannel(B, ChannelAlpha, Low, High, Color, Inside);
    }
    // A pixel passes when any colour channel (and alpha with UseAlpha) is in its range, a channel's test
    // turned round by its OutsideFlags byte and the whole test by Invert.
    bool ReplaceByRanges(QImage &Bitmap, const TChannelBytes &Lows, const TChannelBytes &Highs,
                         const TChannelBytes &Color, const TChannelMask &OutsideFlags, bool Invert, bool UseAlpha);

    // Paints the pixels that pass on DC at their place plus (X, Y), in their own red, green and blue.
    bool PaintByChannel(QImage &Bitmap, QPainter &DC, int X, int Y, int Channel, quint8 Low, quint8 High, bool Outside);
    bool PaintByRed(QImage &B, QPainter &DC, int X, int Y, quint8 Low, quint8 High, bool Outside)
    {
        return PaintByChannel(B, DC, X, Y, ChannelRed, Low, High, Outside);
    }
    bool PaintByGreen(QImage &B, QPainter &DC, int X, int Y, quint8 Low, quint8 High, bool Outside)
    {
        return PaintByChannel(B, DC, X, Y, ChannelGreen, Low, High, Outside);
    }
    bool PaintByBlue(QImage &B, QPainter &DC, int X, int Y, quint8 Low, quint8 High, bool Outside)
    {
        return PaintByChannel(B, DC, X, Y, ChannelBlue, Low, High, Outside);
    }
    bool PaintByAlpha(QImage &B, QPainter &DC, int X, int Y, quint8 Low, quint8 High, bool Outside)
    {
        return PaintByChannel(B, DC, X, Y, ChannelAlpha, Low, High, Outside);
    }
    bool PaintByRanges(QImage &Bitmap, QPainter &DC, int X, int Y, const TChannelBytes &Lows,
                       const TChannelBytes &Highs, const TChannelMask &OutsideFlags, bool Invert, bool UseAlpha);

    // Geometry. Source and Dest may be the same picture. BackColor (may be null) fills what the turned
    // picture or, with a mask, the skipped pixels leave; angles are in radians, counter-clockwise on screen.
    bool FlipVertical(QImage &Source, QImage &Dest, const TChannelBytes *BackColor = nullptr);
    bool FlipHorizontal(QImage &Source, QImage &Dest, const TChannelBytes *BackColor = nullptr);
    bool Rotate180(QImage &Source, QImage &Dest, const TChannelBytes *BackColor = nullptr);
    bool Rotate90(QImage &Source, QImage &Dest, const TChannelBytes *BackColor = nullptr);
    bool Rotate270(QImage &Source, QImage &Dest, const TChannelBytes *BackColor = nullptr);
    bool Rotate(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, double Angle);

    // Lays Source over Dest with its top-left corner at (X, Y). With UseAlpha each colour byte becomes
    // (A x dest + (255 - A) x source) div 255 and the alpha byte A, A being the source pixel's alpha.
    bool OverlayBitmap(const QImage &Source, QImage &Dest, int X, int Y, bool UseAlpha);

    // Neighbourhood filters; Source and Dest may be the same picture, in which case each pixel's window
    // already holds the filtered pixels before it in row order. False without touching Dest when no channel
    // is selected.
    bool Blur(QImage &Source, QImage &Dest, quint8 Radius, const TChannelMask &Channels);
    bool BlurChannel(QImage &Source, QImage &Dest, quint8 Radius, int Channel)
    {
        return valid(Channel) && Blur(Source, Dest, Radius, only(Channel));
    }
    bool BlurRed(QImage &S, QImage &D, quint8 Radius) { return BlurChannel(S, D, Radius, ChannelRed); }
    bool BlurGreen(QImage &S, QImage &D, quint8 Radius) { return BlurChannel(S, D, Radius, ChannelGreen); }
    bool BlurBlue(QImage &S, QImage &D, quint8 Radius) { return BlurChannel(S, D, Radius, ChannelBlue); }
    bool BlurAlpha(QImage &S, QImage &D, quint8 Radius) { return BlurChannel(S, D, Radius, ChannelAlpha); }

    // Each pixel takes the mean of the blocks in Range block rows and columns around its block (flat block
    // numbers). False for a BlockSize below 1.
    bool RoughBlur(QImage &Bitmap, int BlockSize, quint8 Range, const TChannelMask &Channels);
    bool RoughBlurChannel(QImage &Bitmap, int BlockSize, quint8 Range, int Channel)
    {
        return valid(Channel) && RoughBlur(Bitmap, BlockSize, Range, only(Channel));
    }
    bool RoughBlurBlue(QImage &B, int BlockSize, quint8 Range) { return RoughBlurChannel(B, BlockSize, Range, 0); }
    bool RoughBlurGreen(QImage &B, int BlockSize, quint8 Range) { return RoughBlurChannel(B, BlockSize, Range, 1); }
    bool RoughBlurRed(QImage &B, int BlockSize, quint8 Range) { return RoughBlurChannel(B, BlockSize, Range, 2); }
    bool RoughBlurAlpha(QImage &B, int BlockSize, quint8 Range) { return RoughBlurChannel(B, BlockSize, Range, 3); }

    bool Despeckle(QImage &Source, QImage &Dest, quint8 BlurRadius, quint8 DetectRadius, quint8 Threshold,
                   const TChannelMask &Channels);
    bool DespeckleChannel(QImage &Source, QImage &Dest, quint8 BlurRadius, quint8 DetectRadius, quint8 Threshold,
                          int Channel)
    {
        return valid(Channel) && Despeckle(Source, Dest, BlurRadius, DetectRadius, Threshold, only(Channel));
    }

    // Amount is a percentage of the pixel's value (of 255 with UseFullScale).
    bool Sharpen(QImage &Source, QImage &Dest, quint8 Radius, quint8 Threshold, double Amount, bool UseFullScale,
                 const TChannelMask &Channels);
    bool SharpenChannel(QImage &Source, QImage &Dest, quint8 Radius, quint8 Threshold, double Amount, bool UseFullScale,
                        int Channel)
    {
        return valid(Channel) && Sharpen(Source, Dest, Radius, Threshold, Amount, UseFullScale, only(Channel));
    }
    bool SharpenRed(QImage &S, QImage &D, quint8 Radius, quint8 Threshold, double Amount, bool UseFullScale)
    {
        return SharpenChannel(S, D, Radius, Threshold, Amount, UseFullScale, ChannelRed);
    }
    bool SharpenGreen(QImage &S, QImage &D, quint8 Radius, quint8 Threshold, double Amount, bool UseFullScale)
    {
        return SharpenChannel(S, D, Radius, Threshold, Amount, UseFullScale, ChannelGreen);
    }
    bool SharpenBlue(QImage &S, QImage &D, quint8 Radius, quint8 Threshold, double Amount, bool UseFullScale)
    {
        return SharpenChannel(S, D, Radius, Threshold, Amount, UseFullScale, ChannelBlue);
    }
    bool SharpenAlpha(QImage &S, QImage &D, quint8 Radius, quint8 Threshold, double Amount, bool UseFullScale)
    {
        return SharpenChannel(S, D, Radius, Threshold, Amount, UseFullScale, ChannelAlpha);
    }

    // Each pixel takes its block's sum div BlockSize squared (partial blocks come out darker). False for a
    // BlockSize below 1.
    bool Pixelization(QImage &Bitmap, int BlockSize, const TChannelMask &Channels);
    bool PixelizationChannel(QImage &Bitmap, int BlockSize, int Channel)
    {
        return valid(Channel) && Pixelization(Bitmap, BlockSize, only(Channel));
    }
    bool PixelizationRed(QImage &B, int BlockSize) { return PixelizationChannel(B, BlockSize, ChannelRed); }
    bool PixelizationGreen(QImage &B, int BlockSize) { return PixelizationChannel(B, BlockSize, ChannelGreen); }
    bool PixelizationBlue(QImage &B, int BlockSize) { return PixelizationChannel(B, BlockSize, ChannelBlue); }
    bool PixelizationAlpha(QImage &B, int BlockSize) { return PixelizationChannel(B, BlockSize, ChannelAlpha); }

    // Column profiles: per selected channel one value per column, the column's sum of byte x 100 div 255
    // (Sum) or that sum div the height.
    bool GetBmpInfo(QImage &Bitmap, TBmpInfo &Info, bool Sum, const TChannelMask &Channels);
    bool GetChannelInfo(QImage &Bitmap, TBmpInfo &Info, bool Sum, int Channel);
    bool GetRedInfo(QImage &B, TBmpInfo &Info, bool Sum) { return GetChannelInfo(B, Info, Sum, ChannelRed); }
    bool GetGreenInfo(QImage &B, TBmpInfo &Info, bool Sum) { return GetChannelInfo(B, Info, Sum, ChannelGreen); }
    bool GetBlueInfo(QImage &B, TBmpInfo &Info, bool Sum) { return GetChannelInfo(B, Info, Sum, ChannelBlue); }
    bool GetAlphaInfo(QImage &B, TBmpInfo &Info, bool Sum) { return GetChannelInfo(B, Info, Sum, ChannelAlpha); }

    // Shifts every column so that the picture's average profile becomes Info (stretched to the width).
    bool SetBmpInfo(QImage &Bitmap, const TBmpInfo &Info, const TChannelMask &Channels, const TChannelMask &WrapFlags);
    bool SetChannelInfo(QImage &Bitmap, const TBmpInfo &Info, int Channel, bool Wrap)
    {
        return valid(Channel) && SetBmpInfo(Bitmap, Info, only(Channel), only(Channel, Wrap));
    }
    bool SetRedInfo(QImage &B, const TBmpInfo &Info, bool Wrap) { return SetChannelInfo(B, Info, ChannelRed, Wrap); }
    bool SetGreenInfo(QImage &B, const TBmpInfo &Info, bool Wrap)
    {
        return SetChannelInfo(B, Info, ChannelGreen, Wrap);
    }
    bool SetBlueInfo(QImage &B, const TBmpInfo &Info, bool Wrap) { return SetChannelInfo(B, Info, ChannelBlue, Wrap); }
    bool SetAlphaInfo(QImage &B, const TBmpInfo &Info, bool Wrap)
    {
        return SetChannelInfo(B, Info, ChannelAlpha, Wrap);
    }

    // The profile file (little-endian): signature block, then per channel a present byte, and when it is not
    // zero the count and the values. False for a file that cannot be read or written, whose signature does
    // not match, or whose counts do not fit its size (Info and Channels then come back empty).
    bool LoadBmpInfo(const QString &FileName, TBmpInfo &Info, TChannelMask &Channels);
    bool SaveBmpInfo(const TBmpInfo &Info, const QString &FileName, const TChannelMask &Channels);

    static const QByteArray ProfileSignature; // "graphicsmanager_version_"

protected:
    // Makes Target a copy of MaskBitmap at Size: stretched, or centred on OutsideColor.
    void FitMask(QImage &Target, const QSize &Size, bool Stretch);
    void ResizeMask(const QSize &Size, bool Stretch);

    static bool ClipToDest(QSize &Size, const QSize &DestSize, int &X, int &Y);
    bool CropToDest(const QImage &Source, QImage &Temp, const QSize &DestSize, int &X, int &Y);
    void CropMask(QImage &MaskTemp, QSize Size, const QSize &DestSize, int X, int Y);

    static void NormalizeAngle(double &Angle);
    // Reduces Angle to the first quadrant and returns the quadrant 0 to 3 it came from.
    static int ReduceAngle(double &Angle);
    static bool RotatedSize(const QSize &Size, QSize &NewSize, double Angle);

    // Where a pixel of the turned picture comes from: the centres of both pictures and the sine and cosine
    // of the whole angle, made from the reduced angle and its quadrant.
    struct TRotationFrame
    {
        double Cos = 1;
        double Sin = 0;
        int SourceHalfWidth = 0;
        int SourceHalfHeight = 0;
        int HalfWidth = 0;
        int HalfHeight = 0;
    };
    static TRotationFrame RotationFrame(const QSize &SourceSize, const QSize &NewSize, double ReducedAngle,
                                        int Quadrant);
    // Needs the rounding set to nearest (NearestRounding).
    static QPoint RotatePoint(int X, int Y, const TRotationFrame &Frame)
    {
        const double u = X - Frame.HalfWidth;
        const double v = Frame.HalfHeight - Y;
        const double su = u * Frame.Cos + v * Frame.Sin;
        const double sv = -u * Frame.Sin + v * Frame.Cos;
        const double sx = Frame.SourceHalfWidth + su, sy = Frame.SourceHalfHeight - sv;
#ifdef __SSE2__
        // Both coordinates at once, rounded in the current mode (std::lrint is a library call here).
        const __m128i rounded = _mm_cvtpd_epi32(_mm_set_pd(sy, sx));
        return QPoint(_mm_cvtsi128_si32(rounded), _mm_cvtsi128_si32(_mm_srli_si128(rounded, 4)));
#else
        return QPoint(int(std::lrint(sx)), int(std::lrint(sy)));
#endif
    }

    static bool FitProportional(const QSize &SourceSize, QSize &Size);
    static bool StretchToSize(const QImage &Source, QImage &Target, QSize Size);
    static bool ResizeBitmap(QImage &Bitmap, const QSize &Size);

    // Adds Values[From..To], skipping negative indexes and stopping at Count, and counts what it added.
    static qint64 SumRange(const TSumArray &Values, int &Counted, qint64 From, qint64 To, qint64 Count);

    static qint64 DataCapacity(const QImage &Bitmap);
    static void AllocBmpInfo(TBmpInfo &Info, int Length, const TChannelMask &Channels);
    static void StretchBmpInfo(const TBmpInfo &Info, TBmpInfo &Result, int Length);
    static void FitBmpInfo(TBmpInfo &Info, int Length);
    static bool CopyBmpInfo(const TBmpInfo &Source, TBmpInfo &Dest);
    static void ClearBmpInfo(TBmpInfo &Info);
    static bool ReadSignature(QIODevice &Stream, const QByteArray &Signature, qint32 Version);
    static bool WriteSignature(QIODevice &Stream, const QByteArray &Signature, qint32 Version);

private:
    // The mask of one operation. It holds the mask picture, so the pixels it reads stay as they were even
    // when the operation writes into that picture.
    struct MaskView
    {
        QImage picture;
        const quint8 *bits = nullptr;
        qsizetype bytesPerLine = 0;
        quint32 key = 0;
        bool passes(int x, int y) const;
    };
    struct TransferPlan;
    enum class Turn { FlipVertical, FlipHorizontal, Half, Left, Right };

    static bool valid(int Channel)
    {
        return Channel >= 0 && Channel < 4;
    }
    static TChannelMask only(int Channel, bool on = true)
    {
        TChannelMask mask{0, 0, 0, 0};
        mask[size_t(Channel)] = on;
        return mask;
    }
    static TChannelValues valueAt(int Channel, qint16 Value)
    {
        TChannelValues values{0, 0, 0, 0};
        values[size_t(Channel)] = Value;
        return values;
    }

    MaskView maskFor(const QSize &size, QImage *given, bool masked);
    template<class Visit> bool walkPixels(QImage &Bitmap, bool masked, Visit visit);
    template<class Handler> bool walk(QImage &Bitmap, const MaskView &mask, Handler handler);
    bool overlay(const QImage &Source, QImage &Dest, int X, int Y, bool UseAlpha, bool masked);
    bool rotate(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, double Angle, bool masked);
    bool turn(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, Turn kind, bool masked);
    bool numberBlocks(const QSize &size, int BlockSize);
    template<bool Two, bool Saturates, class Rule>
    bool neighbourhood(QImage &Source, QImage &Dest, const TChannelMask &Channels, int radiusA, int radiusB, Rule rule);
    TransferPlan planTransfer(QImage &Bitmap, qint64 Bytes, bool UseStep, int Step, int Offset);
    void runTransfer(const TransferPlan &plan, QImage &Bitmap, QByteArray &Stream, bool Extract,
                     const TLoadDataEvent &OnLoadData, const TSaveDataEvent &OnSaveData);
    bool passesRanges(const quint8 *pixel, const TChannelBytes &Lows, const TChannelBytes &Highs,
                      const TChannelMask &OutsideFlags, bool Invert, bool UseAlpha) const;
};

// Stretches or shrinks Source to NewLength values into Dest (rounded steps between the values when
// stretching, averages of equal groups when shrinking); a NewLength below 1 leaves Dest as it was.
void StretchIntArray(const TIntArray &Source, TIntArray &Dest, int NewLength);
