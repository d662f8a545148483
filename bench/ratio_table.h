// SPDX-License-Identifier: GPL-2.0-only
// The closing table of the benchmark program: every figure as a ratio of two
// benchmarks of the same run, with its target.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's time per operation (the median over repetitions when
// there are several) while printing as the console reporter does.
class collecting_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    struct result {
        double ns = 0;     // real time per iteration
        std::string error; // set when the benchmark could not run
        std::map<std::string, double> counters;
        bool median = false; // from the median aggregate
    };
    const result *find(const std::string &name) const;
    // A counter of a benchmark that ran.
    std::optional<double> counter(const std::string &name, const std::string &counter) const;

private:
    std::map<std::string, result> results_;
};

struct ratio_row {
    std::string label;
    std::string measure; // benchmark names
    std::string baseline;
    double limit = 0;   // met when measure / baseline <= limit; 0: no target, stated
    std::string target; // how the target reads, e.g. "<= 1.5"
};

// A figure that is not a ratio of two times (a count), with its target.
struct figure_row {
    std::string label;
    std::string value;
    std::string target;
    bool met = true;
};

// A growth row: the cost at `times` the file's lines against the cost at one time.
// Linear growth gives at most `times` (a fixed part of the cost makes it less); the
// target leaves a quarter for cache effects of the larger file.
ratio_row growth_row(const std::string &label, const std::string &measure,
                     const std::string &baseline, unsigned times);

// Prints the table; gives the number of rows whose target was missed or that
// could not be measured.
int print_ratio_table(const collecting_reporter &results, const std::vector<figure_row> &figures,
                      const std::vector<ratio_row> &rows);

} // namespace bench
