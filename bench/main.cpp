// SPDX-License-Identifier: GPL-2.0-only
// The benchmark program: every suite, then the table of ratios.  Without options it
// runs briefly (a machine shared with other work): each benchmark a short while,
// three repetitions interleaved at random, the median kept.  Any Google Benchmark
// option given overrides these.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/suites.h"
#include "host/log_sink.h"

namespace {

bool given(const std::vector<char *> &args, const char *option)
{
    for (const char *arg : args)
        if (std::strncmp(arg, option, std::strlen(option)) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Start-up logs a few messages each time; the host keeps none, as a kernel log
    // that nobody reads costs the store nothing.
    host_log::set_record(false);
    host_log::set_stderr(false);

    std::vector<char *> args(argv, argv + argc);
    static char min_time[] = "--benchmark_min_time=0.05";
    static char repetitions[] = "--benchmark_repetitions=3";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    for (char *option : {min_time, repetitions, aggregates, interleave}) {
        const std::string name = std::string(option).substr(0, std::strchr(option, '=') - option);
        if (!given(args, name.c_str()))
            args.push_back(option);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    bench::table_rows rows;
    bench::add_read_suite(rows);
    bench::add_startup_suite(rows);
    bench::add_write_suite(rows);
    bench::add_peer_suite(rows);

    bench::collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<bench::figure_row> figures;
    for (const auto &figure : rows.figures)
        figures.push_back(figure(reporter));
    const int missed = bench::print_ratio_table(reporter, figures, rows.ratios);
    std::printf("\n%d of %zu targets or figures missed or not measured\n", missed,
                figures.size() + rows.ratios.size());
    benchmark::Shutdown();
    return 0;
}
