#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// Sums of the four channels over a square window of a 32-bit picture, moved pixel by pixel in row order:
// one sum per column over the window's rows, and the sum of the window's columns. Each move costs the same
// whatever the radius. The rows are read at their current bytes, so a filter that writes into the picture
// it reads reports each change with change() and the sums stay those of the picture as it now is.
class WindowSums
{
public:
    WindowSums(const quint8 *bits, qsizetype bytesPerLine, int width, int height, int radius);

    // Window rows and columns inside the picture around row y and column x.
    int rows(int y) const { return std::min(y + m_radius, m_height - 1) - std::max(0, y - m_radius) + 1; }
    int columns(int x) const { return std::min(x + m_radius, m_width - 1) - std::max(0, x - m_radius) + 1; }

    // Starts a row: the window of its column 0.
    void startRow()
    {
        std::fill(m_sum, m_sum + 4, 0);
        const int last = std::min(m_radius, m_width - 1);
        for (int x = 0; x <= last; ++x)
            add(m_sum, &m_columns[size_t(x) * 4]);
    }

    // Moves the window from column x to column x + 1.
    void slide(int x)
    {
        if (x - m_radius >= 0)
            subtract(m_sum, &m_columns[size_t(x - m_radius) * 4]);
        if (x + 1 + m_radius < m_width)
            add(m_sum, &m_columns[size_t(x + 1 + m_radius) * 4]);
    }

    // Moves the column sums from row y to row y + 1.
    void nextRow(int y);

    // The pixel at column x of the current row changed by delta in channel c.
    void change(int x, int c, int delta)
    {
        m_columns[size_t(x) * 4 + size_t(c)] += delta;
        m_sum[c] += delta;
    }

    const qint32 *sum() const { return m_sum; }

private:
    static void add(qint32 *to, const qint32 *from)
    {
        for (int c = 0; c < 4; ++c)
            to[c] += from[c];
    }
    static void subtract(qint32 *to, const qint32 *from)
    {
        for (int c = 0; c < 4; ++c)
            to[c] -= from[c];
    }
    void addRow(int y, int sign);

    const quint8 *m_bits;
    qsizetype m_bytesPerLine;
    int m_width;
    int m_height;
    int m_radius;
    std::vector<qint32> m_columns;
    qint32 m_sum[4] = {0, 0, 0, 0};
};
