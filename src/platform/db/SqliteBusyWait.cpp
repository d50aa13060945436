#include "SqliteBusyWait.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace cv::db {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// One wait at a time per thread: SQLite calls the handler from the step
// that waits, on its thread, the count starting at 0 for every new wait.
thread_local Clock::time_point t_waitStart;
thread_local double t_waitedMs = 0;

// The pause before the next try: 1 ms at first, down to 100 us for a writer
// that has waited 90 ms or more.
microseconds stepAfter(Clock::duration waited)
{
    const auto waitedUs = std::chrono::duration_cast<microseconds>(waited).count();
    return microseconds(std::clamp<std::int64_t>(1000 - waitedUs / 100, 100, 1000));
}

int busyHandler(void* context, int count)
{
    const auto timeoutMs = reinterpret_cast<std::intptr_t>(context);
    const Clock::time_point now = Clock::now();
    if (count == 0)
        t_waitStart = now;
    const Clock::duration waited = now - t_waitStart;
    if (timeoutMs > 0 && waited >= std::chrono::milliseconds(timeoutMs))
        return 0;
    std::this_thread::sleep_for(stepAfter(waited));
    t_waitedMs += std::chrono::duration<double, std::milli>(Clock::now() - now).count();
    return 1;
}

} // namespace

void setBusyWait(sqlite3* db, int timeoutMs)
{
    // The time-out travels as the handler's argument: nothing to outlive.
    sqlite3_busy_handler(db, busyHandler,
                         reinterpret_cast<void*>(std::intptr_t(std::max(0, timeoutMs))));
}

double takeLockWaitMs()
{
    return std::exchange(t_waitedMs, 0.0);
}

} // namespace cv::db
