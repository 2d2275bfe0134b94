// Collects every benchmark's figure while Google Benchmark prints its own lines, then prints one summary
// table: each figure per frame size, as a ratio to the memcpy timed in its own loop and as a share of the
// 16 ms frame period, followed by the ratios and targets the figures are judged by.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Figure {
    double ms = 0;        // per iteration
    double memcpyMs = 0;  // the in-loop memcpy of one frame's bytes, per iteration
    double memsetMs = 0;  // the in-loop memset
    std::map<std::string, double> counters;
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // A target judged outside the benchmarks, printed with the others.
    void addTarget(bool met, const std::string& text) { extraTargets_.emplace_back(met, text); }

    // Prints the table and the targets; returns how many targets were missed.
    int printSummary() const;

private:
    void add(const std::string& figure, const std::string& size, const Figure& f, double rank);
    const Figure* find(const std::string& figure, const std::string& size) const;
    // figure name -> size name -> figure
    std::map<std::string, std::map<std::string, Figure>> figures_;
    std::vector<std::string> order_;
    std::map<std::string, double> ranks_;
    std::vector<std::pair<bool, std::string>> extraTargets_;
};

}  // namespace bench
