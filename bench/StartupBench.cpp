// What is paid once per process, each run a fresh process: start-up, from exec to the first presented
// frame, against a bare SDL program that presents one empty frame, the two run alternately; the first
// text draw of a process against later ones; and the long steady-state run of the application's loop.
#include <cstdio>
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

// 100,000 frames of the application's loop on the software path at 160x120, so that they take about a
// minute; the size changes how many pixels a frame touches, not what it creates. A buffer created or any
// heap growth ends the benchmark with an error.
void steadyState(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        ChildProcess child(LUMIVANE_STEADY_STATE_EXECUTABLE,
                           {{"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}},
                           {"100000", "160", "120"});
        const ProcessResult run = child.wait(30 * 60 * 1000);
        state.SetIterationTime(secondsSince(start));
        int presented = 0, created = 0;
        size_t before = 0, after = 0;
        if (std::sscanf(run.standardOutput.c_str(),
                        "%d frames presented after %*d warm-up frames; buffers created: %d; "
                        "heap in use %zu -> %zu",
                        &presented, &created, &before, &after) == 4) {
            state.counters["frames"] = presented;
            state.counters["buffers_created"] = created;
            state.counters["heap_growth"] = static_cast<double>(after) - static_cast<double>(before);
        }
        if (run.exitStatus != 0) {
            state.SkipWithError(("the steady state did not hold: " + run.standardOutput).c_str());
        }
    }
}

}  // namespace

namespace bench {

void registerStartup() {
    figure(figures::startUp, startUp, Sizes::None)->Iterations(20);
    figure(figures::firstText, firstText, Sizes::None)->Iterations(10);
    figure(figures::steadyState, steadyState, Sizes::None)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
}

}  // namespace bench
