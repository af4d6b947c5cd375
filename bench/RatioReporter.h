// SPDX-License-Identifier: MIT
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tivor::bench {

// Two benchmarks of the same cases (arguments rows, term), ours and the plain way, whose
// ratio the console shows after its table: the term is named from `terms` by the second
// argument. Another file adds its own pair with AddComparison, before main runs them.
struct Comparison {
    std::string ours;
    std::string plain;
    std::vector<std::string> terms;
};
void AddComparison(Comparison comparison);

// The console's table, then each comparison's ratios and export and import against one read
// of every row. Each case's figure is the median of its repetitions (the median the library
// reports, or of the runs it shows), so that --benchmark_repetitions, with or without
// --benchmark_report_aggregates_only, still gives the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    double Figure(const std::string& name) const;  // 0 when the case did not run
    void PrintComparison(const Comparison& comparison) const;
    void PrintExchange() const;

    std::map<std::string, std::vector<double>> runs_;  // "Refill/10000/1": each run's time
    std::map<std::string, double> medians_;            // the library's median of repetitions
};

}  // namespace tivor::bench
