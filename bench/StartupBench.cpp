// Start-up, from exec to the first presented frame, against a bare SDL program that presents one empty
// frame, the two run alternately; and the first text draw of a process against later ones. Each run is a
// fresh process, since both costs are paid once per process.
#include <cstdio>
#include <string>

#include "Bench.h"
#include "support/Process.h"

namespace {

using namespace bench;

// Milliseconds from exec to the first presented frame, or a negative number if the program failed.
double startUpMs(const char* path) {
    const long long started = monotonicNs();
    ChildProcess child(path, {});
    const ProcessResult run = child.wait(30000);
    if (run.exitStatus != 0 || run.standardOutput.empty()) {
        return -1.0;
    }
    return static_cast<double>(std::stoll(run.standardOutput) - started) / 1e6;
}

void startUp(benchmark::State& state) {
    double bareTotal = 0;
    int run = 0;
    for (auto _ : state) {
        // Alternate which of the two goes first, so neither always meets warm or cold caches.
        double own = 0, bare = 0;
        if (run++ % 2 == 0) {
            own = startUpMs(LUMIVANE_FIRST_FRAME_EXECUTABLE);
            bare = startUpMs(LUMIVANE_BARE_WINDOW_EXECUTABLE);
        } else {
            bare = startUpMs(LUMIVANE_BARE_WINDOW_EXECUTABLE);
            own = startUpMs(LUMIVANE_FIRST_FRAME_EXECUTABLE);
        }
        if (own < 0 || bare < 0) {
            state.SkipWithError("a start-up program failed");
            return;
        }
        state.SetIterationTime(own / 1e3);
        bareTotal += bare;
    }
    state.counters["bare_ms"] = benchmark::Counter(bareTotal, benchmark::Counter::kAvgIterations);
}

void firstText(benchmark::State& state) {
    double laterTotal = 0;
    for (auto _ : state) {
        ChildProcess child(LUMIVANE_FIRST_TEXT_EXECUTABLE, {});
        const ProcessResult run = child.wait(30000);
        long long first = 0, later = 0;
        if (run.exitStatus != 0 || std::sscanf(run.standardOutput.c_str(), "%lld %lld", &first, &later) != 2) {
            state.SkipWithError("lumivane-first-text failed");
            return;
        }
        state.SetIterationTime(first / 1e9);
        laterTotal += later / 1e6;
    }
    state.counters["later_ms"] = benchmark::Counter(laterTotal, benchmark::Counter::kAvgIterations);
}

}  // namespace

namespace bench {

void registerStartup() {
    benchmark::RegisterBenchmark("start-up to the first frame/800x600", startUp)
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first text draw/800x600", firstText)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
