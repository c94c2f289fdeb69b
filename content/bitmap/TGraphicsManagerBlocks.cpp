/*
 * Replaces each block of a picture with one averaged colour, or blurs it coarsely by averaging
 * block sums over neighbouring blocks. Both effects convert the picture to 32 bits and number its
 * blocks first, then make two passes over the pixels: one adds the selected channel bytes into
 * per-block sums, the other writes the results back. The same mask governs both passes, so a
 * skipped pixel neither adds to a sum nor changes. Pixelization finishes one row of blocks at a
 * time, while the rough blur needs the sums of the whole picture before it writes anything.
 */
#include "content/bitmap/TGraphicsManager.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/TGraphicsManagerParts.h"

#include <algorithm>

// The engine's block effects: pixelization and the rough blur over the block map.

using namespace GraphicsParts;

// Counted is added to and not reset, so a caller can run several ranges into one mean. Indexes
// outside the array are dropped without being counted: From -1 and To 1 add two values.
qint64 TGraphicsManager::SumRange(const TSumArray &Values, int &Counted, qint64 From, qint64 To, qint64 Count)
{
    const qint64 end = std::min<qint64>(Count, qint64(Values.size()));
    qint64 total = 0;
    for (qint64 i = std::max<qint64>(From, 0); i <= To && i < end; ++i) {
        total += Values[size_t(i)];
        ++Counted;
    }
    return total;
}

bool TGraphicsManager::Pixelization(QImage &Bitmap, int BlockSize, const TChannelMask &Channels)
{
    if (!AnyChannel(Channels) || BlockSize < 1 || BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap) ||
        !numberBlocks(Bitmap.size(), BlockSize))
        return false;
    // Taken before bits() is called: the view holds its own reference to the mask picture, so if
    // that shares pixels with Bitmap, bits() detaches Bitmap and the mask stays unchanged while
    // pixels are written.
    const MaskView mask = maskFor(Bitmap.size(), nullptr, Masked);
    const int width = Bitmap.width(), height = Bitmap.height();
    // Rounded up so that a partial block at the right edge counts: width 10 with BlockSize 4 gives
    // 3 blocks.
    const qint64 across = (qint64(width) + BlockSize - 1) / BlockSize;
    TPixelizationData data;
    data.Channels = Channels;
    data.BlockSize = BlockSize;
    data.BlockSize2 = qint64(BlockSize) * BlockSize;
    const ChannelList list(Channels);
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    // A block's pixels lie in its own row of blocks, so each row of blocks is summed and then assigned; that
    // is what summing the whole picture first would give.
    auto rows = [&](qint64 top, qint64 bottom, auto visit) {
        for (qint64 y = top; y < bottom; ++y) {
            quint8 *row = bits + y * line;
            for (qint64 left = 0, block = 0; left < width; left += BlockSize, ++block) {
                // 64-bit positions keep left + BlockSize from overflowing when BlockSize is close
                // to the int limit.
                const qint64 right = std::min<qint64>(left + BlockSize, width);
                for (qint64 x = left; x < right; ++x) {
                    if (mask.passes(int(x), int(y)))
                        visit(row + x * 4, size_t(block));
                }
            }
        }
    };
    std::array<std::vector<quint8>, 4> values;
    for (int i = 0; i < list.count; ++i)
        values[size_t(list.index[i])].resize(size_t(across));
    for (qint64 top = 0; top < height; top += BlockSize) {
        const qint64 bottom = std::min<qint64>(top + BlockSize, height);
        for (int i = 0; i < list.count; ++i)
            data.Sums[size_t(list.index[i])].assign(size_t(across), 0);
        data.Pass = 0;
        rows(top, bottom, [&](quint8 *p, size_t block) {
            for (int i = 0; i < list.count; ++i)
                data.Sums[size_t(list.index[i])][block] += p[list.index[i]];
        });
        // Every pixel of a block gets the same bytes: its sums div BlockSize squared.
        for (int i = 0; i < list.count; ++i) {
            const size_t c = size_t(list.index[i]);
            // The divisor stays BlockSize squared even where pixels are cut off or masked out: a
            // block of size 4 with only 8 pixels of value 200 gives 1600 div 16 = 100. A sum is at
            // most 255 x BlockSize squared, so the result fits a byte.
            for (size_t block = 0; block < size_t(across); ++block)
                values[c][block] = quint8(data.Sums[c][block] / data.BlockSize2);
        }
        data.Pass = 1;
        rows(top, bottom, [&](quint8 *p, size_t block) {
            for (int i = 0; i < list.count; ++i)
                p[list.index[i]] = values[size_t(list.index[i])][block];
        });
    }
    return true;
}

bool TGraphicsManager::RoughBlur(QImage &Bitmap, int BlockSize, quint8 Range, const TChannelMask &Channels)
{
    if (!AnyChannel(Channels) || BlockSize < 1 || BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap) ||
        !numberBlocks(Bitmap.size(), BlockSize))
        return false;
    const MaskView mask = maskFor(Bitmap.size(), nullptr, Masked);
    const int width = Bitmap.width(), height = Bitmap.height();
    TRoughBlurData data;
    data.Channels = Channels;
    data.BlockSize = BlockSize;
    data.BlockSize2 = qint64(BlockSize) * BlockSize;
    data.Range = Range;
    data.BlocksAcross = int((qint64(width) + BlockSize - 1) / BlockSize);
    data.BlocksDown = int((qint64(height) + BlockSize - 1) / BlockSize);
    // Tag is the block count left by numberBlocks above. It sizes the sums, so it must cover the
    // block numbers used below, up to BlocksAcross x BlocksDown - 1.
    data.Count = Tag;
    const ChannelList list(Channels);
    for (int i = 0; i < list.count; ++i)
        data.Sums[size_t(list.index[i])].assign(size_t(data.Count), 0);
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    auto blocks = [&](auto visit) {
        for (qint64 y = 0; y < height; ++y) {
            quint8 *row = bits + y * line;
            const qint64 first = (y / BlockSize) * data.BlocksAcross;
            for (qint64 left = 0, block = first; left < width; left += BlockSize, ++block) {
                const qint64 right = std::min<qint64>(left + BlockSize, width);
                for (qint64 x = left; x < right; ++x) {
                    if (mask.passes(int(x), int(y)))
                        visit(row + x * 4, size_t(block));
                }
            }
        }
    };
    data.Pass = 0;
    blocks([&](quint8 *p, size_t block) {
        for (int i = 0; i < list.count; ++i)
            data.Sums[size_t(list.index[i])][block] += p[list.index[i]];
    });
    // Every pixel of a block gets the same value, so it is worked out once per block: the blocks Range
    // either side of it, in its own block row and in the block rows Range above and below.
    std::array<std::vector<quint8>, 4> values;
    const qint64 step = qint64(Range) * data.BlocksAcross;
    for (int i = 0; i < list.count; ++i) {
        const size_t c = size_t(list.index[i]);
        values[c].resize(size_t(data.Count));
        for (qint64 k = 0; k < data.Count; ++k) {
            qint64 total = 0;
            int counted = 0;
            // Three runs are added, not the block rows between them. With 5 blocks across, Range 1
            // and k = 7 they are 1 to 3, 6 to 8 and 11 to 13. Numbers are flat, so k = 0 takes 0,
            // 1 and 4 to 6, where 4 is the end of the first block row. With Range 0 the block is
            // added three times and counted three times, which leaves its mean unchanged.
            for (qint64 j : {k - step, k, k + step})
                total += SumRange(data.Sums[c], counted, j - Range, j + Range, data.Count);
            // counted is at least 1, because the middle run contains k itself.
            values[c][size_t(k)] = quint8(total / counted / data.BlockSize2);
        }
    }
    data.Pass = 1;
    blocks([&](quint8 *p, size_t block) {
        for (int i = 0; i < list.count; ++i)
            p[list.index[i]] = values[size_t(list.index[i])][block];
    });
    return true;
}
