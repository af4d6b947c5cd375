// SPDX-License-Identifier: MIT
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>

namespace tivor::bench {

namespace {

// The list is built on first use, so a static initialiser in another file can call AddComparison
// before main, whatever order the files are initialised in.
std::vector<Comparison>& Comparisons() {
    static std::vector<Comparison> comparisons;
    return comparisons;
}

// "Refill/10000/1", whatever the time and repetition parts of the name.
std::string CaseName(const benchmark::BenchmarkReporter::Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

// Sorts its own copy. The list must not be empty, which Figure checks first; an even count
// averages the middle two, so 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

void AddComparison(Comparison comparison) { Comparisons().push_back(std::move(comparison)); }

// Times are kept in each benchmark's own unit, so the "ms" printed later holds for those
// registered in milliseconds. Of the aggregates only the median is kept.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        if (run.run_type == Run::RT_Iteration)
            runs_[CaseName(run)].push_back(run.GetAdjustedRealTime());
        else if (run.aggregate_name == "median")
            medians_[CaseName(run)] = run.GetAdjustedRealTime();
    }
}

// The library's median wins over one worked out from the runs; callers take 0 as "no figure" and
// leave the case out.
double RatioReporter::Figure(const std::string& name) const {
    if (const auto median = medians_.find(name); median != medians_.end()) return median->second;
    const auto all = runs_.find(name);
    return all == runs_.end() || all->second.empty() ? 0 : Median(all->second);
}

// The ratios wait until here because a pair's two benchmarks are reported at different times.
void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    PrintExchange();
    for (const Comparison& comparison : Comparisons()) PrintComparison(comparison);
}

void RatioReporter::PrintComparison(const Comparison& comparison) const {
    struct Row {
        long rows;
        std::size_t term;
        double ours, plain;
    };
    std::vector<Row> rows;
    std::vector<std::string> names;
    // With aggregates only, a case is in medians_ alone; with plain repetitions it can be in both
    // maps, hence the merge, and the sort that unique needs.
    for (const auto& [name, times] : runs_) names.push_back(name);
    for (const auto& [name, median] : medians_) names.push_back(name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        // The slash keeps "Refill" from also taking in a name such as "RefillAll/10000/1".
        if (name.rfind(comparison.ours + "/", 0) != 0) continue;
        // Keeps the leading slash: "Refill/10000/1" leaves "/10000/1", which added to the plain
        // name gives its matching case.
        const std::string args = name.substr(comparison.ours.size());
        Row row{0, 0, Figure(name), Figure(comparison.plain + args)};
        if (row.ours > 0 && row.plain > 0 &&
            std::sscanf(args.c_str(), "/%ld/%zu", &row.rows, &row.term) == 2)
            rows.push_back(row);
    }
    if (rows.empty()) return;
    // Ordered as numbers, since the names' text order would put 1000000 before 20000.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.rows != b.rows ? a.rows < b.rows : a.term < b.term;
    });
    std::printf("\n%-16s %-9s %-8s %12s %12s %9s\n", comparison.ours.c_str(), "rows", "term",
                "ours ms", "plain ms", "ratio");
    for (const Row& row : rows) {
        const std::string term =
            row.term < comparison.terms.size() ? comparison.terms[row.term] : "?";
        std::printf("%-16s %-9ld %-8s %12.3f %12.1f %8.0fx\n", "", row.rows,
                    term.empty() ? "\"\"" : term.c_str(), row.ours, row.plain,
                    row.plain / row.ours);
    }
}

void RatioReporter::PrintExchange() const {
    // This read is the divisor for all that follows, so without it nothing is printed.
    const double floor = Figure("ReadEveryRow/1000000");
    if (floor <= 0) return;
    std::printf("\n1M words: read every row %.0f ms", floor);
    for (const char* name : {"Export", "Import"}) {
        const double t = Figure(std::string(name) + "/1000000");
        if (t > 0) std::printf("; %s %.0f ms (%.1fx the read)", name, t, t / floor);
    }
    std::printf("\n");
    for (const char* rows : {"1000000", "0"})
        for (const char* format : {"TBX", "StarDict"}) {
            // For 1000000 and TBX this builds "ImportGlossary/rows:1000000/stardict:0", which must
            // match the benchmark's argument names exactly; rows 0 stands for the real dictionary.
            const double t = Figure(std::string("ImportGlossary/rows:") + rows +
                                    "/stardict:" + (format[0] == 'T' ? "0" : "1"));
            if (t > 0)
                std::printf("%s: import as %s %.0f ms (%.1fx the read of 1M rows)\n",
                            rows[0] == '0' ? "real dictionary" : "1M words", format, t, t / floor);
        }
}

}  // namespace tivor::bench
