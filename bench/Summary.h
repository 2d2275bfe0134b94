// What Google Benchmark cannot print itself, after its own output: the figures set against each other
// across benchmarks (Wayland against the offscreen driver, the button against the whole frame) and the
// targets, judged on the medians the library computed; and every benchmark that could not run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Bench.h"

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter();
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the summary; returns how many benchmarks could not run.
    int printSummary() const;

private:
    struct Figure {
        double ms = 0;
        std::map<std::string, double> counters;
        double counter(const std::string& name) const;
    };
    // The median (or the only run) of a figure at a size; null when it was not measured.
    const Figure* find(const std::string& name, FrameSize size = {0, 0}) const;

    std::map<std::string, Figure> figures_;  // by name and arguments: "whole frame/800/600"
    std::vector<std::string> failures_;
};

}  // namespace bench
