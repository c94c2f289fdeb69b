/*
 * Keeps, for each byte column, the sum over the window's rows, by adding the row that enters and
 * subtracting the one that leaves. nextRow takes the rows in order, and startRow then rebuilds the
 * square's sum from the new column sums.
 */
#include "content/WindowSums.h"

WindowSums::WindowSums(const quint8 *bits, qsizetype bytesPerLine, int width, int height, int radius)
    : m_bits(bits), m_bytesPerLine(bytesPerLine), m_width(width), m_height(height), m_radius(radius),
      m_columns(size_t(width) * 4, 0)
{
    const int last = std::min(radius, height - 1);
    for (int y = 0; y <= last; ++y)
        addRow(y, 1);
}

void WindowSums::nextRow(int y)
{
    // At y = 3 with radius 2, row 1 leaves and row 6 enters.
    if (y - m_radius >= 0)
        addRow(y - m_radius, -1);
    if (y + 1 + m_radius < m_height)
        addRow(y + 1 + m_radius, 1);
}

void WindowSums::addRow(int y, int sign)
{
    const quint8 *row = m_bits + y * m_bytesPerLine;
    qint32 *column = m_columns.data();
    const size_t count = size_t(m_width) * 4;
    if (sign > 0) {
        for (size_t i = 0; i < count; ++i)
            column[i] += row[i];
    } else {
        for (size_t i = 0; i < count; ++i)
            column[i] -= row[i];
    }
}
