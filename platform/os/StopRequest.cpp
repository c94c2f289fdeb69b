/*
 * Carries a stop signal from its handler to the main thread and ends the process if the main
 * thread does not react. StopRequest is a flag plus a counter of long runs. HardEnd adds a
 * detached thread that sleeps in poll() on a pipe; the other calls change an atomic and then write
 * a byte to the pipe, so the thread recomputes its limits. They do nothing until start() has
 * succeeded.
 */
#include "platform/os/StopRequest.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> stopWanted{false};
std::atomic<int> longRuns{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<long long>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

} // namespace

void StopRequest::request() noexcept
{
    stopWanted.store(true);
}

bool StopRequest::requested() noexcept
{
    return stopWanted.load();
}

void StopRequest::clear() noexcept
{
    stopWanted.store(false);
}

bool StopRequest::inLongRun() noexcept
{
    return longRuns.load() > 0;
}

StopRequest::LongRun::LongRun() noexcept
{
    // A counter rather than a flag, so the end of a nested run does not clear the mark of the
    // outer one: 1, 2, 1, 0.
    ++longRuns;
}

StopRequest::LongRun::~LongRun()
{
    --longRuns;
}

namespace {

std::atomic<bool> watching{false};
// A signal is outstanding while arrived is above taken.
std::atomic<int> arrived{0};
std::atomic<int> taken{0};
// Milliseconds of the steady clock; 0 for none.
std::atomic<long long> deadline{0};
int wakePipe[2] = {-1, -1};
int takeLimitMs = 5000;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void wake() noexcept
{
    // The handler can interrupt code that is about to look at errno, so the value is put back. A
    // full pipe makes the write fail harmlessly, as the bytes in it already wake the thread.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void endNow(const char *why)
{
    std::fprintf(stderr, "The program did not end after a stop signal (%s): it ends now.\n", why);
    std::fflush(stderr);
    // Skips destructors and exit handlers, which could wait on the stuck main thread.
    std::_Exit(0);
}

void watch()
{
    long long takeBy = 0;
    for (;;) {
        const long long now = nowMs();
        const long long end = deadline.load();
        if (arrived.load() > taken.load()) {
            // Set by the first outstanding signal only, so repeated signals do not push the limit
            // back.
            if (takeBy == 0)
                takeBy = now + takeLimitMs;
        } else {
            takeBy = 0;
        }
        if (takeBy != 0 && now >= takeBy)
            endNow("it was not taken");
        if (end != 0 && now >= end)
            endNow("its time was up");
        long long next = -1;
        for (const long long at : {takeBy, end}) {
            if (at != 0 && (next < 0 || at < next))
                next = at;
        }
        pollfd fd{wakePipe[0], POLLIN, 0};
        // With takeBy 105000, end 103000 and now 100000 the wait is 3000 ms. With no limit set it
        // is -1, until a wake. The cap of 60000 keeps the value within int; the loop simply goes
        // round again.
        const int waitMs = next < 0 ? -1 : int(std::min<long long>(std::max<long long>(0, next - now), 60000));
        if (::poll(&fd, 1, waitMs) > 0) {
            char bytes[64];
            // The pipe is non-blocking, so this stops when it is empty instead of hanging.
            while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
            }
        }
    }
}

} // namespace

int HardEnd::limitMs()
{
    static const int limit = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("KSHOP_HARD_END_MS", &ok);
        // An unset, non-numeric or below 1000 value falls back to 5000, so 999 gives 5000. The
        // environment is read once.
        return ok && ms >= 1000 ? ms : 5000;
    }();
    return limit;
}

void HardEnd::start(int takeMs)
{
    if (watching.load())
        return;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The thread reads this plain int and the pipe, so both must be set before it starts.
    takeLimitMs = takeMs;
    std::thread(watch).detach();
    watching.store(true);
}

bool HardEnd::started() noexcept
{
    return watching.load();
}

void HardEnd::signalArrived() noexcept
{
    if (!watching.load())
        return;
    ++arrived;
    wake();
}

void HardEnd::signalTaken() noexcept
{
    if (!watching.load())
        return;
    taken.store(arrived.load());
    wake();
}

void HardEnd::arm(int ms) noexcept
{
    if (!watching.load())
        return;
    deadline.store(nowMs() + ms);
    wake();
}

void HardEnd::disarm() noexcept
{
    if (!watching.load())
        return;
    deadline.store(0);
    wake();
}
