#pragma once

// A stop signal (SIGTERM, SIGINT) asks the program to end within seconds. Long runs of the main thread (an
// import, an acceptance, a download) look at requested() between their steps and stop as a cancel would,
// so the end is not held up behind them; a run that closing windows must not cut into marks itself with a
// LongRun, and the program handles the signal once the run has unwound.
namespace StopRequest {

// From the signal handler: only a store.
void request() noexcept;
bool requested() noexcept;
// The program goes on after all (somebody kept a window open).
void clear() noexcept;

bool inLongRun() noexcept;

class LongRun
{
public:
    LongRun() noexcept;
    ~LongRun();
    LongRun(const LongRun &) = delete;
    LongRun &operator=(const LongRun &) = delete;
};

} // namespace StopRequest

// The last resort after a stop signal: a thread of its own ends the process when the main thread does not
// take the signal in time (it is inside a statement that runs on, or a loop that never looks up), or when
// the program has not ended by the deadline it set. Nothing of this runs until start().
namespace HardEnd {

// The seconds' bound of an end after a stop signal, in milliseconds: 5000, or KSHOP_HARD_END_MS where the
// environment sets it (a machine too busy for five seconds, such as a loaded test run).
int limitMs();
// Once, as the program starts: a signal the main thread has not taken within takeMs ends the process.
void start(int takeMs);
bool started() noexcept;
// From the signal handler.
void signalArrived() noexcept;
// The main thread handles the signals that came so far.
void signalTaken() noexcept;
// The process ends this many milliseconds from now unless it ends itself first; a later call sets a new
// deadline in its place.
void arm(int ms) noexcept;
// No deadline any more: the program goes on, or asks somebody first.
void disarm() noexcept;

} // namespace HardEnd
