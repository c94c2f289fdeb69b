#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The four channels of a pixel side by side, one 32-bit lane each (SSE2 registers on amd64).
using PixelLanes = qint32 __attribute__((vector_size(16)));

inline PixelLanes LoadLanes(const quint8 *pixel)
{
#ifdef __SSE2__
    int value;
    std::memcpy(&value, pixel, 4);
    const __m128i zero = _mm_setzero_si128();
    return PixelLanes(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(value), zero), zero));
#else
    return PixelLanes{pixel[0], pixel[1], pixel[2], pixel[3]};
#endif
}

// Stores the lanes as bytes, clamped to 0 to 255.
inline void StoreLanes(quint8 *pixel, PixelLanes lanes)
{
#ifdef __SSE2__
    const __m128i words = _mm_packs_epi32(__m128i(lanes), __m128i(lanes));
    const int value = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(pixel, &value, 4);
#else
    for (int c = 0; c < 4; ++c)
        pixel[c] = quint8(std::clamp(lanes[c], 0, 255));
#endif
}

// The lanes clamped to 0 to 255.
inline PixelLanes SaturateLanes(PixelLanes lanes)
{
#ifdef __SSE2__
    const __m128i words = _mm_packs_epi32(__m128i(lanes), __m128i(lanes));
    const __m128i zero = _mm_setzero_si128();
    return PixelLanes(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_packus_epi16(words, words), zero), zero));
#else
    for (int c = 0; c < 4; ++c)
        lanes[c] = std::clamp(lanes[c], 0, 255);
    return lanes;
#endif
}

using PixelFloats = float __attribute__((vector_size(16)));

// The lanes rounded to whole numbers in the current rounding mode.
inline PixelLanes RoundLanes(PixelFloats lanes)
{
#ifdef __SSE2__
    return PixelLanes(_mm_cvtps_epi32(__m128(lanes)));
#else
    return PixelLanes{int(std::lrint(lanes[0])), int(std::lrint(lanes[1])), int(std::lrint(lanes[2])),
                      int(std::lrint(lanes[3]))};
#endif
}

// Sums of the four channels over a square window of a 32-bit picture, moved pixel by pixel in row order:
// one sum per column over the window's rows, and the sum of the window's columns. Each move costs the same
// whatever the radius. The rows are read at their current bytes, so a filter that writes into the picture
// it reads adds each change to the column sums and the sums stay those of the picture as it now is.
class WindowSums
{
public:
    // Starts with the window of row firstRow.
    WindowSums(const quint8 *bits, qsizetype bytesPerLine, int width, int height, int radius, int firstRow = 0);

    // Window rows and columns inside the picture around row y and column x.
    int rows(int y) const { return std::min(y + m_radius, m_height - 1) - std::max(0, y - m_radius) + 1; }
    int columns(int x) const { return std::min(x + m_radius, m_width - 1) - std::max(0, x - m_radius) + 1; }

    // The column sums of the current rows: entry x + radius + 1 is column x, with radius + 1 zero entries
    // before the picture's columns and radius after them. So the window of column x is the window of
    // column x - 1 plus entry x + 2 radius + 1 less entry x, with no test at the edges.
    PixelLanes *columnSums() { return m_columns.data(); }
    // The window before column 0.
    PixelLanes rowStart() const
    {
        PixelLanes sum{0, 0, 0, 0};
        for (int i = 0; i < m_radius; ++i)
            sum += m_columns[size_t(m_radius + 1 + i)];
        return sum;
    }

    // The rows that leave and enter the window when it moves from row y to row y + 1 (a row of zeros where
    // none does). Column x moves on once the window of its row has passed it: entry x + radius + 1 gains
    // the entering row's pixel and loses the leaving row's (moveColumn).
    const quint8 *leaving(int y) const { return y - m_radius >= 0 ? row(y - m_radius) : m_zeros.data(); }
    const quint8 *entering(int y) const { return y + 1 + m_radius < m_height ? row(y + 1 + m_radius) : m_zeros.data(); }

private:
    const quint8 *row(int y) const { return m_bits + y * m_bytesPerLine; }

    const quint8 *m_bits;
    qsizetype m_bytesPerLine;
    int m_width;
    int m_height;
    int m_radius;
    std::vector<PixelLanes> m_columns;
    std::vector<quint8> m_zeros;
};
