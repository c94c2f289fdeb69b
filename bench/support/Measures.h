#pragma once

// What the benchmarks measure with: elapsed milliseconds, the median of several runs, the heap in use and the
// process's peak memory so far.

#include <QElapsedTimer>
#include <QList>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

inline double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Bytes allocated, in the heap and in blocks of their own.
inline size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The process's largest resident size so far, in kilobytes.
inline long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
