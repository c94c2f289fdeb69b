#pragma once

#include <QtGlobal>

#include <functional>

// The threads that side-by-side work on a picture uses: the machine's, at most 16.
int RowBandThreads();

// Runs job(0) to job(count - 1) side by side, job(0) on the calling thread; a job whose thread cannot be
// had runs on the calling thread. Returns when every job is done.
void RunSideBySide(int count, const std::function<void(int index)> &job);

// Work on the rows of a large picture in bands side by side, each band a run of whole rows; the call
// returns when every band is done. work is the job's size in units of about a nanosecond each: small jobs
// stay on the calling thread.
void RunInRowBands(int rows, qint64 work, const std::function<void(int from, int to)> &band);
