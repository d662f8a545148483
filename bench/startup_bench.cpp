// SPDX-License-Identifier: GPL-2.0-only
// Start-up on a complete configuration file and 64 device-tree overrides, its
// growth with the file's lines, against a hash map loading the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_files.h"
#include "bench/suites.h"
#include "host/device_tree.h"

namespace bench {
namespace {

std::string file_of(unsigned times)
{
    return put_file("startup-" + std::to_string(times) + "x.txt", repeated(complete_file(), times));
}

// One start-up and shutdown per iteration; the unloaded module's state is restored
// before each (a copy of the 3200-byte pool), as a fresh load finds it.
void startup(benchmark::State &state, unsigned times, bool device_tree)
{
    const std::string path = file_of(times);
    host_dt::unload();
    if (device_tree && !host_dt::load(overrides_dtb().c_str())) {
        state.SkipWithError("the device tree does not load");
        return;
    }
    std::string why;
    if (!starts_cleanly(path, 581 * times + (device_tree ? override_count : 0), &why)) {
        state.SkipWithError(why.c_str());
        host_dt::unload();
        return;
    }
    for (auto _ : state) {
        start_store(path);
        stop_store();
    }
    host_dt::unload();
    state.counters["lines"] = 581.0 * times;
}

// A hash-map key-value store loading the same file: each "KEYWORD NAME = VALUE;"
// line's name and value text into the map, the text kept as it stands (no
// conversion to bytes, which the store does).
void hash_map_load(benchmark::State &state)
{
    const std::string path = file_of(1);
    size_t entries = 0;
    for (auto _ : state) {
        const whole_file file(path);
        std::unordered_map<std::string, std::vector<uint8_t>> map;
        const char *at = file.text;
        const char *end = file.text + file.size;
        while (at && at < end) {
            const char *line_end = static_cast<const char *>(std::memchr(at, '\n', end - at));
            if (!line_end)
                line_end = end;
            const char *name = static_cast<const char *>(std::memchr(at, ' ', line_end - at));
            const char *equals = static_cast<const char *>(std::memchr(at, '=', line_end - at));
            const char *semicolon =
                equals ? static_cast<const char *>(std::memchr(equals, ';', line_end - equals))
                       : nullptr;
            if (name && semicolon) {
                while (*name == ' ')
                    ++name;
                const char *name_end = name;
                while (name_end < equals && *name_end != ' ')
                    ++name_end;
                const char *value = equals + 1;
                while (*value == ' ')
                    ++value;
                map[std::string(name, name_end)].assign(value, semicolon);
            }
            at = line_end + 1;
        }
        entries = map.size();
        benchmark::DoNotOptimize(entries);
    }
    if (entries != 581)
        state.SkipWithError("the hash map did not load 581 entries");
}

} // namespace

void add_startup_suite(table_rows &rows)
{
    benchmark::RegisterBenchmark("startup/file_and_dt", startup, 1u, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("startup/file_1x", startup, 1u, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("startup/file_10x", startup, 10u, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("startup/file_100x", startup, 100u, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("base/hash_map_load", hash_map_load)
        ->Unit(benchmark::kMicrosecond);

    rows.ratios.push_back({"start-up (581 lines + 64 dt) vs hash-map load", "startup/file_and_dt",
                           "base/hash_map_load", 1.5, "<= 1.5"});
    rows.ratios.push_back(
        {"start-up (581 lines) vs hash-map load", "startup/file_1x", "base/hash_map_load", 0, ""});
    rows.ratios.push_back({"64 dt overrides: start-up with vs without", "startup/file_and_dt",
                           "startup/file_1x", 0, ""});
    rows.ratios.push_back(
        growth_row("start-up growth, 10x lines vs 1x", "startup/file_10x", "startup/file_1x", 10));
    rows.ratios.push_back(growth_row("start-up growth, 100x lines vs 1x", "startup/file_100x",
                                     "startup/file_1x", 100));
    rows.ratios.push_back(growth_row("start-up growth, 100x lines vs 10x", "startup/file_100x",
                                     "startup/file_10x", 10));
}

} // namespace bench
