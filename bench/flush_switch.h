// SPDX-License-Identifier: GPL-2.0-only
// Turns the flush to storage off and on for the whole program, and counts flushes.
//
// fsync and fdatasync are defined here, in the benchmark program, so every caller
// in the process reaches these: the host OS abstraction layer (ax_file_sync,
// ax_folder_sync) and the peer library alike.  While flushing is on they make the
// system call; while it is off they return success at once.  Nothing of the store
// or its platform changes.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

void set_flush(bool on);
bool flush_is_on();
// fsync and fdatasync calls since the program started, made or skipped.
unsigned long flush_calls();
// Sets the benchmark's "flushes" counter: flush calls since `before` per iteration.
void count_flushes(benchmark::State &state, unsigned long before);

} // namespace bench
