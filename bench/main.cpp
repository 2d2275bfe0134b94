// The benchmark harness behind `make bench`: Google Benchmark runs every figure, then one summary table
// is printed. SDL runs under its offscreen video driver unless the environment names another; the Wayland
// figures run on a headless compositor of the harness's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Bench.h"
#include "Summary.h"
#include "support/Process.h"
#include "support/WaylandSession.h"

namespace bench {
void registerDrawing();
void registerPresenting();
void registerStartup();

namespace {
std::unique_ptr<WaylandSession> wayland;
}

bool waylandAvailable() { return wayland && wayland->started(); }
}  // namespace bench

int main(int argc, char** argv) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    // The compositor's address reaches SDL's Wayland driver through the environment, as on a desktop.
    bench::wayland = std::make_unique<WaylandSession>();
    if (bench::waylandAvailable()) {
        for (const auto& [name, value] : bench::wayland->programEnvironment()) {
            if (name == "WAYLAND_DISPLAY" || name == "XDG_RUNTIME_DIR") {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
    } else {
        std::printf("No headless Wayland compositor (sway) could start: the Wayland figures are left out.\n");
    }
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
