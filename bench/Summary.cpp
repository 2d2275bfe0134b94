// The summary table of `make bench`.
#include "Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Bench.h"

namespace bench {

namespace {

constexpr double framePeriodMs = 16.0;

// Google Benchmark 1.8 replaced Run::error_occurred with Run::skipped, which also covers a benchmark that
// skipped itself on purpose; either way the run measured nothing. Both Debian 12 (1.7) and 13 (1.9) build this.
template <typename R>
bool measuredNothing(const R& run) {
    if constexpr (requires { run.skipped; }) {
        return static_cast<bool>(run.skipped);
    } else {
        return run.error_occurred;
    }
}

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : it->second.value;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With repetitions only the median stands for the figure; without them the single run does.
        const bool repeated = run.repetitions > 1;
        if (measuredNothing(run) || (repeated && (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median"))) {
            continue;
        }
        const std::string name = run.run_name.function_name;
        const size_t slash = name.rfind('/');
        const std::string figure = name.substr(0, slash);
        const std::string size = slash == std::string::npos ? "" : name.substr(slash + 1);
        Figure f;
        f.ms = run.GetAdjustedRealTime();
        f.memcpyMs = counter(run, "memcpy_ms");
        f.memsetMs = counter(run, "memset_ms");
        for (const auto& [key, value] : run.counters) {
            f.counters[key] = value.value;
        }
        const double rank = static_cast<double>(run.family_index);
        add(figure, size, f, rank);
        // The alternative designs were timed in the same loop as Lumivane's path and come as its counters.
        const std::string path =
            figure.substr(figure.find(", ") == std::string::npos ? figure.size() : figure.find(", "));
        for (const auto& [key, label] :
             {std::pair{"a_ms", "(a) new surface per frame"}, std::pair{"b_ms", "(b) draw into locked texture"}}) {
            if (f.counters.count(key)) {
                Figure alternative = f;
                alternative.ms = f.counters[key];
                add(label + path, size, alternative, rank + (key[0] == 'a' ? 0.1 : 0.2));
            }
        }
    }
}

void SummaryReporter::add(const std::string& figure, const std::string& size, const Figure& f, double rank) {
    if (figures_.find(figure) == figures_.end()) {
        order_.push_back(figure);
    }
    figures_[figure][size] = f;
    // A figure's rank is that of its first size, the smallest family index.
    const auto known = ranks_.find(figure);
    ranks_[figure] = known == ranks_.end() ? rank : std::min(known->second, rank);
}

const Figure* SummaryReporter::find(const std::string& figure, const std::string& size) const {
    const auto byName = figures_.find(figure);
    if (byName == figures_.end()) {
        return nullptr;
    }
    const auto bySize = byName->second.find(size);
    return bySize == byName->second.end() ? nullptr : &bySize->second;
}

int SummaryReporter::printSummary() const {
    std::printf(
        "\nSummary: milliseconds per frame; xcopy = ratio to a memcpy of one frame's bytes timed in the same\n"
        "loop; %%16ms = share of the 16 ms frame period.\n\n");
    std::printf("%-38s", "figure");
    for (const FrameSize& size : frameSizes()) {
        std::printf(" | %-25s", size.name);
    }
    std::printf("\n%-38s", "");
    for (size_t i = 0; i < frameSizes().size(); ++i) {
        std::printf(" | %8s %7s %7s ", "ms", "xcopy", "%16ms");
    }
    std::printf("\n");

    // The floor itself: the median of the in-loop figures of every benchmark at that size.
    const struct {
        const char* name;
        double Figure::*ms;
    } floors[] = {{"memset (in the loop)", &Figure::memsetMs}, {"memcpy (in the loop)", &Figure::memcpyMs}};
    for (const auto& floor : floors) {
        std::printf("%-38s", floor.name);
        for (const FrameSize& size : frameSizes()) {
            std::vector<double> values;
            for (const auto& [figure, bySize] : figures_) {
                const auto it = bySize.find(size.name);
                if (it != bySize.end() && it->second.memcpyMs > 0) {
                    values.push_back(it->second.*floor.ms);
                }
            }
            if (values.empty()) {
                std::printf(" | %25s", "-");
                continue;
            }
            std::sort(values.begin(), values.end());
            const double median = values[values.size() / 2];
            std::printf(" | %8.3f %7s %6.1f%% ", median, floor.ms == &Figure::memcpyMs ? "1.0" : "",
                        100.0 * median / framePeriodMs);
        }
        std::printf("\n");
    }

    // Rows in the order the figures were registered, whatever order the runs came in.
    std::vector<std::string> rows = order_;
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const std::string& a, const std::string& b) { return ranks_.at(a) < ranks_.at(b); });
    for (const std::string& figure : rows) {
        std::printf("%-38s", figure.c_str());
        for (const FrameSize& size : frameSizes()) {
            const Figure* f = find(figure, size.name);
            if (f == nullptr) {
                std::printf(" | %25s", "-");
            } else if (f->memcpyMs > 0) {
                std::printf(" | %8.3f %7.1f %6.1f%% ", f->ms, f->ms / f->memcpyMs, 100.0 * f->ms / framePeriodMs);
            } else {
                std::printf(" | %8.3f %7s %6.1f%% ", f->ms, "", 100.0 * f->ms / framePeriodMs);
            }
        }
        std::printf("\n");
    }

    // How the cost grows with the number of pixels: the slope of a least-squares line through
    // (log pixels, log ms) over the three sizes. 1 means proportional to the pixel count.
    std::printf("\nGrowth with pixel count (exponent of ms against pixels, over the three sizes):\n");
    for (const char* figure : {"whole frame", "draw+present, software", "draw+present, default"}) {
        std::vector<std::pair<double, double>> points;
        for (const FrameSize& size : frameSizes()) {
            if (const Figure* f = find(figure, size.name)) {
                points.emplace_back(std::log(static_cast<double>(size.width) * size.height), std::log(f->ms));
            }
        }
        if (points.size() < 2) {
            continue;
        }
        double mx = 0, my = 0;
        for (const auto& [x, y] : points) {
            mx += x / points.size();
            my += y / points.size();
        }
        double sxy = 0, sxx = 0;
        for (const auto& [x, y] : points) {
            sxy += (x - mx) * (y - my);
            sxx += (x - mx) * (x - mx);
        }
        std::printf("  %-36s %.2f\n", figure, sxy / sxx);
    }

    std::printf("\nWayland against the offscreen driver (draw+present on the same renderer, Wayland / offscreen):\n");
    for (const char* path : {"software", "default"}) {
        std::printf("  %-9s", path);
        for (const FrameSize& size : frameSizes()) {
            const Figure* offscreen = find(std::string("draw+present, ") + path, size.name);
            const Figure* wayland = find(std::string("draw+present, wayland ") + path, size.name);
            if (offscreen && wayland) {
                std::printf("  %s %.2fx", size.name, wayland->ms / offscreen->ms);
            }
        }
        std::printf("\n");
    }

    std::printf("\nThe button's share of the whole frame (idle button / whole frame):");
    for (const FrameSize& size : frameSizes()) {
        const Figure* button = find("button idle", size.name);
        const Figure* whole = find("whole frame", size.name);
        if (button && whole) {
            std::printf("  %s %.0f%%", size.name, 100.0 * button->ms / whole->ms);
        }
    }
    std::printf("\n\nMinor page faults per frame (Lumivane's path / (a) / (b)):\n");
    for (const char* path : {"software", "default"}) {
        std::printf("  %-9s", path);
        for (const FrameSize& size : frameSizes()) {
            if (const Figure* f = find(std::string("draw+present, ") + path, size.name);
                f && f->counters.count("a_faults")) {
                std::printf("  %s %.0f / %.0f / %.0f", size.name, f->counters.at("own_faults"),
                            f->counters.at("a_faults"), f->counters.at("b_faults"));
            }
        }
        std::printf("\n");
    }

    int missed = 0;
    auto target = [&missed](bool met, const std::string& text) {
        std::printf("  [%s] %s\n", met ? "met " : "MISS", text.c_str());
        missed += !met;
    };
    char line[256];
    std::printf("\nTargets:\n");
    for (const char* path : {"software", "default"}) {
        for (const FrameSize& size : frameSizes()) {
            const Figure* own = find(std::string("draw+present, ") + path, size.name);
            const Figure* a = find(std::string("(a) new surface per frame, ") + path, size.name);
            const Figure* b = find(std::string("(b) draw into locked texture, ") + path, size.name);
            if (own == nullptr || a == nullptr || b == nullptr) {
                continue;
            }
            const bool at1080 = std::string(size.name) == "1920x1080";
            const double needA = at1080 ? 1.5 : 1.0;
            std::snprintf(line, sizeof line,
                          "%s, %s: (a) takes %.2fx and (b) %.2fx Lumivane's path (want > %.1fx, > 1x)", path, size.name,
                          a->ms / own->ms, b->ms / own->ms, needA);
            target(a->ms / own->ms > needA && b->ms / own->ms > 1.0, line);
        }
    }
    if (const Figure* f = find("endFrame, software", "1920x1080"); f && f->memcpyMs > 0) {
        std::snprintf(line, sizeof line,
                      "endFrame on the software path at 1920x1080: %.2fx the in-loop memcpy (want <= 2.5x)",
                      f->ms / f->memcpyMs);
        target(f->ms / f->memcpyMs <= 2.5, line);
    }
    if (const Figure* f = find("draw+present, software", "800x600")) {
        std::snprintf(line, sizeof line, "draw+present on the software path at 800x600: %.1f%% of 16 ms (want <= 20%%)",
                      100.0 * f->ms / framePeriodMs);
        target(f->ms <= 0.2 * framePeriodMs, line);
    }
    if (const Figure* f = find("start-up to the first frame", "800x600")) {
        const double bare = f->counters.count("bare_ms") ? f->counters.at("bare_ms") : 0;
        std::snprintf(line, sizeof line, "start-up: %.1f ms, %.2fx the bare SDL program's %.1f ms (want <= 1.2x)",
                      f->ms, bare > 0 ? f->ms / bare : 0.0, bare);
        target(bare > 0 && f->ms <= 1.2 * bare, line);
    }
    if (const Figure* f = find("first text draw", "800x600")) {
        const double later = f->counters.count("later_ms") ? f->counters.at("later_ms") : 0;
        std::snprintf(line, sizeof line, "first text draw: %.2f ms; later ones %.3f ms (want first <= 12 ms)", f->ms,
                      later);
        target(f->ms <= 12.0, line);
    }
    for (const auto& [met, text] : extraTargets_) {
        std::string oneLine = text;
        while (!oneLine.empty() && oneLine.back() == '\n') {
            oneLine.pop_back();
        }
        target(met, oneLine);
    }
    return missed;
}

}  // namespace bench
