// SPDX-License-Identifier: GPL-2.0-only
// Where the host platform's calls meet the armed faults of faults.h.  Only the
// platform's own files use this.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/faults.h"

namespace host_faults {

enum class outcome {
    proceed,
    fail,
    shorten, // reads only: one byte less than asked
};

// Counts one call of kind `c` and says how it goes.
outcome enter(call c);

// How much of a write of `count` bytes, already entered, reaches the file.
struct write_allowance {
    uint32_t bytes; // written before the power goes (count while it stays on)
    bool cut;       // the power went during this write
};
write_allowance allow_write(uint32_t count);

// Whether a test asked the layer to act as where hard links are not protected.
bool hard_links_said_unprotected();

// Keeps the live block count of the allocation counters.
void note_allocated();
void note_released();

// The value copies (value_lock.cpp): a read that waited for a store in progress,
// and the point inside a store, after it began, where during_nth_store's actions
// run.  The store calls in_store() only while store_hook_armed is set.
void note_read_wait();
void in_store();
extern std::atomic<bool> store_hook_armed;

} // namespace host_faults

// The point inside a read, between its copy and its check that no store
// overlapped it, where during_nth_read_copy's actions run, while the flag is set.
extern "C" int scfg_read_copy_hook_armed;
extern "C" void scfg_read_copy_hook(void);
