// SPDX-License-Identifier: GPL-2.0-only
// The benchmark suites.  Each registers its benchmarks with Google Benchmark and
// adds the rows of the closing table that compare them.
#pragma once

#include <functional>
#include <vector>

#include "bench/ratio_table.h"

namespace bench {

struct table_rows {
    std::vector<ratio_row> ratios;
    // Figures that come from the run's results (counters) or need no timing.
    std::vector<std::function<figure_row(const collecting_reporter &)>> figures;
};

void add_read_suite(table_rows &rows);
void add_startup_suite(table_rows &rows);
void add_write_suite(table_rows &rows);
void add_peer_suite(table_rows &rows);

} // namespace bench
