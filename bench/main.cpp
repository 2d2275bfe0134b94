// The benchmark harness behind `make bench`: Google Benchmark runs every figure, then one summary table
// is printed. SDL runs under its offscreen video driver unless the environment names another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Summary.h"
#include "support/Process.h"

namespace bench {
void registerDrawing();
void registerPresenting();
void registerStartup();
}  // namespace bench

int main(int argc, char** argv) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    bench::registerDrawing();
    bench::registerPresenting();
    bench::registerStartup();
    // --no-steady-state leaves out the long loop run, for profiling or a quick look at a few figures.
    bool steadyState = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-steady-state") == 0) {
            steadyState = false;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The long run of the application's own loop, on the software path, at a small size so that 100,000
    // frames take about a minute; the size changes how many pixels a frame touches, not what it creates.
    if (!steadyState) {
        reporter.printSummary();
        return 0;
    }
    std::printf("\nRunning 100,000 frames of the application's loop for the steady-state figures...\n");
    std::fflush(stdout);
    ChildProcess steadyRun(LUMIVANE_STEADY_STATE_EXECUTABLE,
                           {{"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}},
                           {"100000", "160", "120"});
    const ProcessResult steady = steadyRun.wait(30 * 60 * 1000);
    reporter.addTarget(steady.exitStatus == 0,
                       steady.standardOutput.empty() ? "the steady-state run failed" : steady.standardOutput);
    reporter.printSummary();
    return 0;
}
