// What is paid once per process, each run a fresh process: start-up, from exec to the first presented
// frame, against a bare SDL program that presents one empty frame, the two run alternately. Where the time
// goes, the first text draw among it, is lumivane-startup-steps' answer (StartupSteps.cpp).
#include <string>

#include "Bench.h"
#include "harness/Process.h"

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

// The counter x_bare is Lumivane's start-up against the bare program's.
void startUp(benchmark::State& state) {
    double ownTotal = 0, bareTotal = 0;
    int run = 0;
    for (auto _ : state) {
        // Alternate which of the two goes first, so neither always meets warm or cold caches.
        const bool ownFirst = run++ % 2 == 0;
        const double first = startUpMs(ownFirst ? LUMIVANE_FIRST_FRAME_EXECUTABLE : LUMIVANE_BARE_WINDOW_EXECUTABLE);
        const double second = startUpMs(ownFirst ? LUMIVANE_BARE_WINDOW_EXECUTABLE : LUMIVANE_FIRST_FRAME_EXECUTABLE);
        const double own = ownFirst ? first : second, bare = ownFirst ? second : first;
        if (own < 0 || bare < 0) {
            state.SkipWithError("a start-up program failed");
            return;
        }
        state.SetIterationTime(own / 1e3);
        ownTotal += own;
        bareTotal += bare;
    }
    state.counters["bare_ms"] = benchmark::Counter(bareTotal, benchmark::Counter::kAvgIterations);
    state.counters["x_bare"] = bareTotal > 0 ? ownTotal / bareTotal : 0;
}

}  // namespace

namespace bench {

void registerStartup() {
    figure(figures::startUp, startUp, Sizes::None)->Iterations(20);
}

}  // namespace bench
