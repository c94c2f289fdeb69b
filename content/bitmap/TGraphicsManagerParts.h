#pragma once

// What the files of the bitmap effects engine share among themselves (no other file includes it).

#include "content/bitmap/TGraphicsManager.h"
#include "content/bitmap/BitmapPixels.h"

#include <algorithm>

namespace GraphicsParts {

inline quint8 clampByte(qint64 value)
{
    return quint8(std::clamp<qint64>(value, 0, 255));
}

// The selected channel indexes, in channel order.
struct ChannelList
{
    explicit ChannelList(const TChannelMask &mask)
    {
        for (int c = 0; c < 4; ++c) {
            if (mask[size_t(c)])
                index[count++] = c;
        }
    }
    int index[4] = {0, 0, 0, 0};
    int count = 0;
};

} // namespace GraphicsParts

template<class Visit> bool TGraphicsManager::walkPixels(QImage &Bitmap, bool masked, Visit visit)
{
    if (BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap))
        return false;
    const MaskView mask = maskFor(Bitmap.size(), nullptr, masked);
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    const int width = Bitmap.width(), height = Bitmap.height();
    for (int y = 0; y < height; ++y) {
        quint8 *row = bits + y * line;
        for (int x = 0; x < width; ++x) {
            if (mask.passes(x, y))
                visit(row + x * 4, x, y);
        }
    }
    return true;
}
