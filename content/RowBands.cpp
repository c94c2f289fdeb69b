/*
 * Cuts the rows into bands, starts a thread for each but the first, which the caller runs itself,
 * and joins them all.
 */
#include "content/RowBands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

void RunInRowBands(int rows, qint64 work, const std::function<void(int from, int to)> &band)
{
    if (rows < 1)
        return;
    constexpr qint64 kWorkPerBand = 4'000'000;
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    // Work of 10,000,000 on 640 rows with 8 threads gives 2 bands: rows 0 to 319 and 320 to 639.
    const int bands = int(std::clamp<qint64>(work / kWorkPerBand, 1, std::min(threads, std::max(1, rows / 16))));
    std::vector<std::thread> started;
    for (int b = 1; b < bands; ++b) {
        const int from = int(qint64(rows) * b / bands);
        const int to = int(qint64(rows) * (b + 1) / bands);
        try {
            started.emplace_back(band, from, to);
        } catch (const std::system_error &) {
            band(from, to); // no thread to be had: this band on the calling thread
        }
    }
    band(0, int(rows / bands));
    for (std::thread &t : started)
        t.join();
}
