// The benchmarks' one clock: std::chrono::steady_clock, which on Linux is CLOCK_MONOTONIC and so can be
// compared between processes; and how the start-up programs report the moment their first frame was
// presented: that clock in nanoseconds on standard output, then the process ends at once, so that only
// start-up is measured.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

[[noreturn]] inline void reportPresentedAndExit(bool presented) {
    std::printf("%lld\n", monotonicNs());
    std::fflush(stdout);
    _exit(presented ? 0 : 1);
}

}  // namespace bench
