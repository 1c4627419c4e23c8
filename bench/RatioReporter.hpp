// The main of a benchmark program that times two sides in turn and keeps
// their ratio in a counter named "ratio": the results as usual, then the
// ratio on a line of its own.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench_support {

// Shows the results as usual and keeps the last ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) ratio_ = ratio->second;
    }
    std::optional<double> ratio_;
};

// Runs the benchmarks the command line chooses; then prints
// "<label>: <ratio><after>" when one of them kept a ratio.
inline int runReportingRatio(int argc, char** argv, const char* label, const char* after = "") {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.ratio_) std::printf("%s: %.2f%s\n", label, *reporter.ratio_, after);
    return 0;
}

}  // namespace bench_support
