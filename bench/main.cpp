// The benchmark harness behind `make bench`: Google Benchmark runs every figure and prints it with its
// counters, then the summary follows. SDL runs under its offscreen video driver unless the environment
// names another; the Wayland figures run on a headless compositor of the harness's own. Exits 1 when a
// benchmark could not run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Bench.h"
#include "Summary.h"
#include "harness/WaylandSession.h"

namespace bench {
void registerDrawing();
void registerPresenting();
void registerStartup();
void registerDamage();
void registerProgram();

namespace {
std::unique_ptr<WaylandSession> wayland;
}

bool waylandAvailable() {
    return wayland && wayland->started();
}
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
    bench::registerDamage();
    bench::registerProgram();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.printSummary() == 0 ? 0 : 1;
}
