// SPDX-License-Identifier: GPL-2.0-only
#include "bench/ratio_table.h"

#include <cstdio>

namespace bench {

// Prints as usual, then keeps one result per benchmark: the median when there is one, otherwise
// the latest single run.
void collecting_reporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const bool is_median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Other aggregates, such as the mean or the deviation, are not times to compare.
        if (run.run_type == Run::RT_Aggregate && !is_median)
            continue;
        // function_name is the registered name without the suffixes the library adds for options,
        // so it matches the names in the rows.
        result &kept = results_[run.run_name.function_name];
        // A single repetition reported after the median must not replace it.
        if (kept.median && !is_median)
            continue;
        kept.median = is_median;
        if (run.error_occurred) {
            kept.error = run.error_message;
            continue;
        }
        // The adjusted time is per iteration in the run's own unit, and the multiplier is that
        // unit's count per second: 2.5 us gives 2.5 * 1e9 / 1e6 = 2500 ns.
        kept.ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &[name, counter] : run.counters)
            kept.counters[name] = counter.value;
    }
}

// Null when the benchmark never reported, for instance when a filter left it out. The pointer
// stays valid while further results are added, as map nodes do not move.
const collecting_reporter::result *collecting_reporter::find(const std::string &name) const
{
    const auto found = results_.find(name);
    return found == results_.end() ? nullptr : &found->second;
}

std::optional<double> collecting_reporter::counter(const std::string &name,
                                                   const std::string &counter) const
{
    const result *run = find(name);
    // A failed run gives no counter, even if an earlier report left one.
    if (!run || !run->error.empty())
        return std::nullopt;
    const auto found = run->counters.find(counter);
    if (found == run->counters.end())
        return std::nullopt;
    return found->second;
}

namespace {

std::string time_text(double ns)
{
    char text[32];
    if (ns >= 1e6)
        std::snprintf(text, sizeof(text), "%.3g ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(text, sizeof(text), "%.3g us", ns / 1e3);
    else
        std::snprintf(text, sizeof(text), "%.3g ns", ns);
    return text;
}

} // namespace

ratio_row growth_row(const std::string &label, const std::string &measure,
                     const std::string &baseline, unsigned times)
{
    // For 10 times the lines the limit is 12.5, and the target reads "linear: <= 1.25 x 10 =
    // 12.5".
    const double limit = 1.25 * times;
    char target[64];
    std::snprintf(target, sizeof(target), "linear: <= 1.25 x %u = %.1f", times, limit);
    return {label, measure, baseline, limit, target};
}

int print_ratio_table(const collecting_reporter &results, const std::vector<figure_row> &figures,
                      const std::vector<ratio_row> &rows)
{
    int missed = 0;
    std::printf("\nFigures (times are real time per operation, medians of the repetitions)\n");
    for (const figure_row &f : figures) {
        if (f.target.empty())
            std::printf("  %-52s %s (stated)\n", f.label.c_str(), f.value.c_str());
        else
            std::printf("  %-52s %s (target %s: %s)\n", f.label.c_str(), f.value.c_str(),
                        f.target.c_str(), f.met ? "met" : "NOT met");
        missed += f.met ? 0 : 1;
    }
    std::printf("\nRatios: measure / baseline of the same run\n");
    for (const ratio_row &r : rows) {
        const auto *m = results.find(r.measure);
        const auto *b = results.find(r.baseline);
        // Both sides need a time without an error, and the baseline must be above zero because it
        // is the divisor.
        if (!m || !b || !m->error.empty() || !b->error.empty() || b->ns <= 0) {
            // A benchmark that did not run is named first, then the measure's error, then the
            // baseline's.
            const std::string why = !m || !b ? "not run" : !m->error.empty() ? m->error : b->error;
            std::printf("  %-52s not measured: %s\n", r.label.c_str(), why.c_str());
            ++missed;
            continue;
        }
        const double ratio = m->ns / b->ns;
        std::string verdict = "stated, no target";
        // Only a positive limit is judged: 11.0 against 12.5 is met, 13.0 is counted as missed.
        if (r.limit > 0) {
            const bool met = ratio <= r.limit;
            verdict = "target " + r.target + ": " + (met ? "met" : "NOT met");
            missed += met ? 0 : 1;
        } else if (!r.target.empty()) {
            // A target text without a limit is printed as it stands and not counted.
            verdict = r.target;
        }
        std::printf("  %-52s %s %s / %s %s = %.2f (%s)\n", r.label.c_str(), r.measure.c_str(),
                    time_text(m->ns).c_str(), r.baseline.c_str(), time_text(b->ns).c_str(), ratio,
                    verdict.c_str());
    }
    return missed;
}

} // namespace bench
