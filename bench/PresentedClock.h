// How the start-up programs report the moment their first frame was presented: the monotonic clock in
// nanoseconds on standard output, then the process ends at once, so that only start-up is measured.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <ctime>

[[noreturn]] inline void reportPresentedAndExit(bool presented) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(presented ? 0 : 1);
}
