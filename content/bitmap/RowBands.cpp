/*
 * Splits work over threads that are started and joined within the call. Jobs run at the same time,
 * so one must not write what another reads or writes.
 */
#include "content/bitmap/RowBands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

int RowBandThreads()
{
    // hardware_concurrency may return 0 when the number is unknown; the lower bound turns that
    // into 1.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

void RunSideBySide(int count, const std::function<void(int index)> &job)
{
    std::vector<std::thread> started;
    for (int i = 1; i < count; ++i) {
        try {
            started.emplace_back(job, i);
        } catch (const std::system_error &) {
            job(i); // no thread to be had: this job on the calling thread
        }
    }
    if (count > 0)
        job(0);
    for (std::thread &t : started)
        t.join();
}

void RunInRowBands(int rows, qint64 work, const std::function<void(int from, int to)> &band)
{
    if (rows < 1)
        return;
    constexpr qint64 kWorkPerBand = 4'000'000;
    const int bands =
        int(std::clamp<qint64>(work / kWorkPerBand, 1, std::min(RowBandThreads(), std::max(1, rows / 16))));
    // Each band ends where the next begins, so no row is missed or done twice: 100 rows in 3 bands
    // give 0 to 33, 33 to 66 and 66 to 100, the end not included.
    RunSideBySide(bands, [&](int b) { band(int(qint64(rows) * b / bands), int(qint64(rows) * (b + 1) / bands)); });
}
