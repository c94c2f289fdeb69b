#pragma once

#include <QRect>
#include <QtGlobal>

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

// The pixel types of the bitmap effects engine. A pixel is four bytes in memory order blue, green, red,
// alpha, as QImage's 32-bit formats hold them on a little-endian machine; a channel index is the byte's
// place in the pixel.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the engine reads 32-bit pixels as blue, green, red, alpha bytes");

enum TChannel : int { ChannelBlue = 0, ChannelGreen = 1, ChannelRed = 2, ChannelAlpha = 3 };

// Four flags in channel order; a non-zero byte selects its channel.
using TChannelMask = std::array<quint8, 4>;
// One pixel value in channel order.
using TChannelBytes = std::array<quint8, 4>;
// One signed value per channel, in channel order.
using TChannelValues = std::array<qint16, 4>;

using TIntArray = std::vector<qint32>;
// One array per channel, in channel order.
using TBmpInfo = std::array<TIntArray, 4>;
// Block sums of the block effects; 64-bit so that large blocks do not overflow.
using TSumArray = std::vector<qint64>;
using TBlockSums = std::array<TSumArray, 4>;

// Row pointers of a bitmap, row 0 first, each at the first byte of its row.
using TMultiLines = std::vector<quint8 *>;

// The four bytes of the pixel a handler is given; it changes the pixel by writing through them.
struct TIntensityRec
{
    quint8 *Blue;
    quint8 *Green;
    quint8 *Red;
    quint8 *Alpha;
};

// Flags given in the order red, green, blue, alpha.
inline TChannelMask ChannelMask(bool Red, bool Green, bool Blue, bool Alpha)
{
    return {quint8(Blue), quint8(Green), quint8(Red), quint8(Alpha)};
}

// Values given in the order red, green, blue, alpha.
inline TChannelValues ChannelValues(qint16 Red, qint16 Green, qint16 Blue, qint16 Alpha)
{
    return {Blue, Green, Red, Alpha};
}

inline bool AnyChannel(const TChannelMask &Channels)
{
    return Channels[0] || Channels[1] || Channels[2] || Channels[3];
}

// Handlers of the walkers, given per call. HorzIndex is the byte offset of the pixel in its row (x times 4),
// VertIndex its row; a handler that changes either moves the walk there, and one that clears Continue
// stops it after this pixel.
using TScanDataEvent =
    std::function<void(const TIntensityRec &IntensityRec, int &HorzIndex, int &VertIndex, bool &Continue)>;
using TMultiScanEvent = std::function<void(const TIntensityRec &IntensityRec, int &HorzIndex, int &VertIndex,
                                           const TMultiLines &MultiLines, bool &Continue)>;
// Range is the block-sized rectangle whose top-left corner is the current pixel.
using TScanRangesEvent = std::function<void(const TIntensityRec &IntensityRec, int &HorzIndex, int &VertIndex,
                                            int RangeIndex, const QRect &Range, bool &Continue)>;
// Per data bit: Data is the picture byte, P the data buffer, Index the byte of the buffer, BitIndex 0 to 7.
using TLoadDataEvent = std::function<void(quint8 &Data, const quint8 *P, int Index, int BitIndex)>;
using TSaveDataEvent = std::function<void(quint8 Data, quint8 *P, int Index, int BitIndex)>;

// Working record of Pixelization: the sums of one row of blocks at a time.
struct TPixelizationData
{
    TChannelMask Channels{};
    int BlockSize = 0;
    qint64 BlockSize2 = 0;
    quint8 Pass = 0; // 0 sums, 1 assigns
    TBlockSums Sums;
};

// Working record of RoughBlur: the sums of every block, numbered row by row.
struct TRoughBlurData
{
    TChannelMask Channels{};
    int BlockSize = 0;
    qint64 BlockSize2 = 0;
    int Count = 0;
    quint8 Range = 0;
    quint8 Pass = 0;
    int BlocksAcross = 0;
    int BlocksDown = 0;
    TBlockSums Sums;
};

class EDataSizeIsZero : public std::runtime_error
{
public:
    EDataSizeIsZero() : std::runtime_error("The data size is zero") {}
};

class EDataSizeExceeded : public std::runtime_error
{
public:
    EDataSizeExceeded() : std::runtime_error("The data size is too large") {}
};
