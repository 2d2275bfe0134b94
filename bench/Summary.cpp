// The summary after Google Benchmark's own output. Everything else (each figure's median, its counters
// against the in-loop memcpy and the frame period, the growth fits) is the library's own output above it.
#include "Summary.h"

#include <unistd.h>

#include <cstdio>

namespace bench {

namespace {

// Google Benchmark 1.8 replaced Run::error_occurred and error_message with Run::skipped and skip_message;
// both Debian 12 (1.7) and 13 (1.9) build this.
template <typename R>
bool measuredNothing(const R& run) {
    if constexpr (requires { run.skipped; }) {
        return static_cast<bool>(run.skipped);
    } else {
        return run.error_occurred;
    }
}

template <typename R>
std::string whyNot(const R& run) {
    if constexpr (requires { run.skip_message; }) {
        return run.skip_message;
    } else {
        return run.error_message;
    }
}

std::string sizeName(FrameSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// "  800x600 1.73x", or "not measured" in place of the ratio.
void printRatio(FrameSize size, double numerator, double denominator, bool measured, const char* format) {
    std::printf("  %s ", sizeName(size).c_str());
    if (measured) {
        std::printf(format, numerator / denominator);
    } else {
        std::printf("not measured");
    }
}

}  // namespace

SummaryReporter::SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

double SummaryReporter::Figure::counter(const std::string& name) const {
    const auto it = counters.find(name);
    return it == counters.end() ? 0.0 : it->second;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    // On the console each figure's median stands for it (with the growth fits); the other aggregates and
    // the single repetitions go to the file of --benchmark_out.
    std::vector<Run> shown;
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median" || run.aggregate_name == "BigO" ||
            run.aggregate_name == "RMS") {
            shown.push_back(run);
        }
    }
    if (!shown.empty()) {
        ConsoleReporter::ReportRuns(shown);
    }
    for (const Run& run : runs) {
        if (measuredNothing(run)) {
            failures_.push_back(run.benchmark_name() + ": " + whyNot(run));
            continue;
        }
        // With repetitions only the median stands for the figure; without them the single run does.
        if (run.repetitions > 1 && (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")) {
            continue;
        }
        Figure& figure = figures_[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)];
        figure.ms = run.GetAdjustedRealTime();
        for (const auto& [name, counter] : run.counters) {
            figure.counters[name] = counter.value;
        }
    }
}

const SummaryReporter::Figure* SummaryReporter::find(const std::string& name, FrameSize size) const {
    const auto it = figures_.find(
        size.width > 0 ? name + "/" + std::to_string(size.width) + "/" + std::to_string(size.height) : name);
    return it == figures_.end() ? nullptr : &it->second;
}

int SummaryReporter::printSummary() const {
    std::printf("\nSummary: what the library cannot print, the figures set against each other and the targets.\n");
    std::printf("\nWayland against the offscreen driver (draw+present on the same renderer, Wayland / offscreen):\n");
    for (const RenderPath path : offscreenPaths) {
        std::printf("  %-9s", path.name);
        for (const FrameSize size : frameSizes) {
            const Figure* offscreen = find(figures::drawAndPresent + ", " + path.name, size);
            const Figure* wayland = find(figures::drawAndPresent + ", wayland " + path.name, size);
            printRatio(size, wayland ? wayland->ms : 0, offscreen ? offscreen->ms : 0, offscreen && wayland, "%.2fx");
        }
        std::printf("\n");
    }
    std::printf("\nThe button's share of the whole frame (idle button / whole frame):");
    for (const FrameSize size : frameSizes) {
        const Figure* button = find(figures::button("idle"), size);
        const Figure* whole = find(figures::wholeFrame, size);
        printRatio(size, button ? 100 * button->ms : 0, whole ? whole->ms : 0, button && whole, "%.0f%%");
    }

    std::printf("\n\nTargets:\n");
    auto target = [](const Figure* figure, const std::string& what, auto met, const char* format, auto... values) {
        if (figure == nullptr) {
            std::printf("  [----] %s: not measured\n", what.c_str());
            return;
        }
        std::printf("  [%s] %s: ", met(*figure) ? "met " : "MISS", what.c_str());
        std::printf(format, values(*figure)...);
        std::printf("\n");
    };
    for (const RenderPath path : offscreenPaths) {
        for (const FrameSize size : frameSizes) {
            const double needA = size.width == 1920 ? 1.5 : 1.0;
            target(
                find(figures::drawAndPresent + ", " + path.name, size), std::string(path.name) + ", " + sizeName(size),
                [needA](const Figure& f) { return f.counter("a_x") > needA && f.counter("b_x") > 1.0; },
                "(a) takes %.2fx and (b) %.2fx Lumivane's path (want > %.1fx, > 1x)",
                [](const Figure& f) { return f.counter("a_x"); }, [](const Figure& f) { return f.counter("b_x"); },
                [needA](const Figure&) { return needA; });
        }
    }
    target(find(figures::endFrame + ", software", {1920, 1080}), "endFrame on the software path at 1920x1080",
           [](const Figure& f) { return f.counter("xcopy") <= 2.5; }, "%.2fx the in-loop memcpy (want <= 2.5x)",
           [](const Figure& f) { return f.counter("xcopy"); });
    target(find(figures::drawAndPresent + ", software", {800, 600}), "draw+present on the software path at 800x600",
           [](const Figure& f) { return f.counter("of16ms") <= 0.2; }, "%.1f%% of 16 ms (want <= 20%%)",
           [](const Figure& f) { return 100 * f.counter("of16ms"); });
    target(find(figures::startUp), "start-up", [](const Figure& f) { return f.counter("x_bare") <= 1.2; },
           "%.1f ms, %.2fx the bare SDL program's %.1f ms (want <= 1.2x)", [](const Figure& f) { return f.ms; },
           [](const Figure& f) { return f.counter("x_bare"); }, [](const Figure& f) { return f.counter("bare_ms"); });
    target(find(figures::firstText), "first text draw", [](const Figure& f) { return f.ms <= 12.0; },
           "%.2f ms; later ones %.3f ms (want first <= 12 ms)", [](const Figure& f) { return f.ms; },
           [](const Figure& f) { return f.counter("later_ms"); });
    target(find(figures::steadyState), "steady state at 160x120",
           [](const Figure& f) { return f.counter("buffers_created") == 0 && f.counter("heap_growth") <= 0; },
           "%.0f frames; buffers created: %.0f; heap growth %.0f bytes (want 0 and <= 0)",
           [](const Figure& f) { return f.counter("frames"); }, [](const Figure& f) { return f.counter("buffers_created"); },
           [](const Figure& f) { return f.counter("heap_growth"); });

    if (!failures_.empty()) {
        std::printf("\n%zu benchmarks could not run:\n", failures_.size());
        for (const std::string& failure : failures_) {
            std::printf("  %s\n", failure.c_str());
        }
    }
    return static_cast<int>(failures_.size());
}

}  // namespace bench
