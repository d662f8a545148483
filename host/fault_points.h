// SPDX-License-Identifier: GPL-2.0-only
// Where the host platform's calls meet the armed faults of faults.h.  Only the
// platform's own files use this.
#pragma once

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

// Keeps the live block count of the allocation counters.
void note_allocated();
void note_released();

} // namespace host_faults
