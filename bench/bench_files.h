// SPDX-License-Identifier: GPL-2.0-only
// What the benchmarks run on: a complete configuration file, a device tree with 64
// overrides, a folder on a tmpfs, and the store started on them as the module starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Every item's line as the rewrite composes it (the `dump` command's output at the
// compiled-in defaults): 581 lines, a complete configuration file.
const std::string &complete_file();

// `text` written `times` times over: a file of that many times the lines.
std::string repeated(const std::string &text, unsigned times);

// A folder on /dev/shm (a tmpfs) for the run, removed when the program ends.
const std::string &work_dir();
// The same on a disk-backed file system (/var/tmp), where a flush reaches storage.
const std::string &disk_dir();
// Writes `content` to dir/name and gives the path.
std::string put_file(const std::string &name, const std::string &content,
                     const std::string &dir = work_dir());
std::string read_whole(const std::string &path);

// The whole file in one malloc'd block with a NUL after it, read as the store reads
// it: open, size, read, close.  `text` is none when the file cannot be read.
struct whole_file {
    char *text = nullptr;
    size_t size = 0;

    explicit whole_file(const std::string &path);
    whole_file(const whole_file &) = delete;
    whole_file &operator=(const whole_file &) = delete;
    ~whole_file();
};

// A .dtb whose "/ax-scfg" "options" node holds 64 properties spread over the table
// (keys in all three forms, values the items' defaults in device-tree text form).
const std::string &overrides_dtb();
inline constexpr unsigned override_count = 64;

// Item ids 0..580 in a fixed shuffled order: reads walk the whole table, never one
// hot key.
const std::vector<uint32_t> &spread_ids();

// Start-up as the module loads: the state of an unloaded module, scfg_file at
// `path`, debug_level, scfg_init.  The device tree is whatever host_dt holds.
void start_store(const std::string &path, int debug_level = 0);
void stop_store();

// Start-up and shutdown once with the log recorded and the "update" trace on: true
// when exactly `updates` values were stored and nothing else was logged but the
// start and end messages, i.e. every line and every override was applied.
bool starts_cleanly(const std::string &path, unsigned updates, std::string *why);

} // namespace bench
