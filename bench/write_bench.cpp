// SPDX-License-Identifier: GPL-2.0-only
// One write into a complete configuration file on a tmpfs, with and without the
// flush to storage, its growth with the file's size, against a plain replacement of
// the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_files.h"
#include "bench/flush_switch.h"
#include "bench/suites.h"
#include "core/registry/cfg_item.h"
#include "vuzarad/scfg.h"

namespace bench {
namespace {

// The name depends on the repeat count alone, so 10 gives "write-10x.txt" whatever the flush
// setting. Benchmarks of one size in one folder therefore share a path, and each puts its content
// there again before it starts timing.
std::string write_file_of(unsigned times, const std::string &content, bool on_disk)
{
    return put_file("write-" + std::to_string(times) + "x.txt", content,
                    on_disk ? disk_dir() : work_dir());
}

// Flushing as asked for the scope of one benchmark; on again afterwards.
class flush_setting {
public:
    // These scopes do not nest: the destructor turns flushing on rather than back to its earlier
    // state, so an inner scope's end would undo an outer request for no flushing.
    explicit flush_setting(bool on) { set_flush(on); }
    flush_setting(const flush_setting &) = delete;
    flush_setting &operator=(const flush_setting &) = delete;
    ~flush_setting() { set_flush(true); }
};

// Writes items spread over the table, each with the value it holds, so the file
// keeps its content and every iteration does the same work.
void write_items(benchmark::State &state, unsigned times, bool flush, bool on_disk)
{
    // Kept for the whole run, as the file is compared with it at the end.
    const std::string content = repeated(complete_file(), times);
    const std::string path = write_file_of(times, content, on_disk);
    start_store(path);
    // Copied once the store has started, in table order, so that an id indexes both this list and
    // ax_cfg_id. The writes then take their bytes from here and not from the items' own storage.
    std::vector<std::vector<uint8_t>> values;
    for (const cfg_item &item : ax_cfg_id)
        values.emplace_back(item.value, item.value + item.length);

    const flush_setting setting(flush);
    const std::vector<uint32_t> &ids = spread_ids();
    // Read after start-up, so that only flushes from here on enter the count.
    const unsigned long before = flush_calls();
    size_t i = 0;
    unsigned failed = 0;
    for (auto _ : state) {
        const cfg_item &item = ax_cfg_id[ids[i]];
        // The comparison binds tighter than the addition, so each refused write adds 1 and a
        // successful one 0. The loop carries on after a refusal, and the total is checked once
        // timing is over.
        failed += scfg_write(0, item.name, static_cast<int32_t>(item.length),
                             values[ids[i]].data()) != SCFG_OK;
        if (++i == ids.size())
            i = 0;
    }
    // Counted before the store stops, which keeps any flush at shutdown out of the figure.
    count_flushes(state, before);
    stop_store();
    if (failed)
        state.SkipWithError("scfg_write failed");
    else if (read_whole(path) != content)
        state.SkipWithError("the writes changed the file");
}

// A single write may take fewer bytes than asked. If 60 of 100 are taken, the pointer moves on by
// 60 and the next call asks for 40. A result of 0 or an error, an interrupted call included, ends
// it with false; a count of 0 succeeds without a call.
bool write_all(int fd, const char *bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// What any durable rewrite of the file costs at the least: read it whole, write it
// whole to a temporary file, flush, rename it into place, flush the folder.
bool replace_plainly(const std::string &path, const std::string &temp, const std::string &dir)
{
    const whole_file file(path);
    if (!file.text)
        return false;
    ::unlink(temp.c_str());
    // O_EXCL refuses an existing file, hence the unlink before it, which clears a temporary file
    // left by a failed round.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd == -1)
        return false;
    // All three steps run whatever the earlier ones return, so the descriptor is closed even after
    // a failed write.
    const bool written = write_all(fd, file.text, file.size);
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // The rename comes last in the condition and is reached only if the new file was written,
    // flushed and closed; otherwise the old file stays in place.
    if (!written || !synced || !closed || ::rename(temp.c_str(), path.c_str()) != 0)
        return false;
    // Flushing the file does not cover its directory entry, so the rename needs a flush of the
    // folder itself. The caller must pass the folder that holds the path.
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd == -1)
        return false;
    const bool dir_synced = ::fsync(dir_fd) == 0;
    ::close(dir_fd);
    return dir_synced;
}

void file_replace(benchmark::State &state, unsigned times, bool flush, bool on_disk)
{
    const std::string content = repeated(complete_file(), times);
    const std::string path = write_file_of(times, content, on_disk);
    // Next to the target, because rename cannot cross file systems.
    const std::string temp = path + ".tmp";
    const flush_setting setting(flush);
    const unsigned long before = flush_calls();
    for (auto _ : state) {
        if (!replace_plainly(path, temp, on_disk ? disk_dir() : work_dir())) {
            state.SkipWithError("the plain replacement failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    count_flushes(state, before);
}

} // namespace

void add_write_suite(table_rows &rows)
{
    const auto us = benchmark::kMicrosecond;
    struct variant {
        const char *name;
        unsigned times;
        bool flush, on_disk;
    };
    // Each variant registers a pair under one suffix, such as "write/flush_10x" and
    // "base/file_replace_flush_10x". The rows below refer to these names as text, so a renamed
    // variant must be changed there too.
    for (const variant &v :
         {variant{"flush_1x", 1, true, false}, variant{"no_flush_1x", 1, false, false},
          variant{"flush_10x", 10, true, false}, variant{"flush_100x", 100, true, false},
          variant{"flush_1x_disk", 1, true, true}}) {
        benchmark::RegisterBenchmark((std::string("write/") + v.name).c_str(), write_items, v.times,
                                     v.flush, v.on_disk)
            ->Unit(us);
        benchmark::RegisterBenchmark((std::string("base/file_replace_") + v.name).c_str(),
                                     file_replace, v.times, v.flush, v.on_disk)
            ->Unit(us);
    }

    // Rows with a limit state a target; those with 0 and an empty text are there for information.
    rows.ratios.push_back({"write (flushed) vs plain file replacement", "write/flush_1x",
                           "base/file_replace_flush_1x", 1.5, "<= 1.5"});
    rows.ratios.push_back({"write (no flush) vs plain file replacement", "write/no_flush_1x",
                           "base/file_replace_no_flush_1x", 0, ""});
    rows.ratios.push_back({"write, 10x file, vs plain file replacement", "write/flush_10x",
                           "base/file_replace_flush_10x", 0, ""});
    rows.ratios.push_back({"write, 100x file, vs plain file replacement", "write/flush_100x",
                           "base/file_replace_flush_100x", 0, ""});
    rows.ratios.push_back(
        {"write: flushed vs not flushed (tmpfs)", "write/flush_1x", "write/no_flush_1x", 0, ""});
    rows.ratios.push_back({"write on disk (flushed) vs plain file replacement",
                           "write/flush_1x_disk", "base/file_replace_flush_1x_disk", 1.1, "<= 1.1"});
    rows.ratios.push_back({"write on disk vs on tmpfs (both flushed)", "write/flush_1x_disk",
                           "write/flush_1x", 0, ""});
    // The last argument is the growth in file size between the two benchmarks: 100x against 10x is
    // again 10.
    rows.ratios.push_back(
        growth_row("write growth, 10x file vs 1x", "write/flush_10x", "write/flush_1x", 10));
    rows.ratios.push_back(
        growth_row("write growth, 100x file vs 1x", "write/flush_100x", "write/flush_1x", 100));
    rows.ratios.push_back(
        growth_row("write growth, 100x file vs 10x", "write/flush_100x", "write/flush_10x", 10));
    rows.figures.push_back([](const collecting_reporter &results) {
        // Empty if the run has no such counter, for instance when that benchmark was filtered out;
        // the row then reads "not measured" and its check is false. The counter is a double, so it
        // is compared with a narrow band around 2 and not for equality.
        const std::optional<double> n = results.counter("write/flush_1x", "flushes");
        char value[32] = "not measured";
        if (n)
            std::snprintf(value, sizeof(value), "%.2f", *n);
        // A rewrite is durable when it returns: the file before its rename, then the
        // folder after it.
        return figure_row{"flushes per write (file, then its folder)", value, "2",
                          n && *n > 1.99 && *n < 2.01};
    });
}

} // namespace bench
