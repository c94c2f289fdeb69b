#pragma once

#include <QtGlobal>

#include <functional>

// Work on the rows of a large picture in bands side by side on a few threads (at most 16), each band a run
// of whole rows; the call returns when every band is done. work is the job's size in units of about a
// nanosecond each: small jobs stay on the calling thread.
void RunInRowBands(int rows, qint64 work, const std::function<void(int from, int to)> &band);
