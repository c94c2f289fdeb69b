/*
 * Sums up the starting window of a picture column by column, ready to be moved on row by row.
 */
#include "content/bitmap/WindowSums.h"

#include <algorithm>

WindowSums::WindowSums(const quint8 *bits, qsizetype bytesPerLine, int width, int height, int radius, int firstRow)
    : m_bits(bits), m_bytesPerLine(bytesPerLine), m_width(width), m_height(height), m_radius(radius),
      m_columns(size_t(width) + 2 * size_t(radius) + 1, PixelLanes{0, 0, 0, 0}), m_zeros(size_t(width) * 4, 0)
{
    // With radius 2, column 0 is entry 3. Rows outside the picture are left out: firstRow 0 then
    // adds rows 0 to 2.
    PixelLanes *column = m_columns.data() + radius + 1;
    const int last = std::min(firstRow + radius, height - 1);
    for (int y = std::max(0, firstRow - radius); y <= last; ++y) {
        const quint8 *in = row(y);
        for (int x = 0; x < width; ++x)
            column[x] += LoadLanes(in + x * 4);
    }
}
