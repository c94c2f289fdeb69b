#pragma once

// What the benchmarks measure with: the time since a start, the median of several runs, and the process's
// peak memory so far.

#include <QElapsedTimer>
#include <QList>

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

inline long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
