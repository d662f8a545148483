// SPDX-License-Identifier: GPL-2.0-only
// The one message of an exported operation that refuses its arguments (a missing
// key or area, a length of 0 or, for a write, below the item's): the operation's
// own words, after the name of the call, with the key as the caller gave it.
#pragma once

#include <cstdint>

#include "core/seam/call_state.h"

// "CALL: WORDS: scfg_id[KEY], buf[NULL or non-NULL], len=[LEN]", at error level.
// The key is shown quoted, or as NULL, as show_key shows it: the caller's text,
// which need not end soon nor be printable.  A `short_area` adds that len is below
// the item's length.
SCFG_THUMB_CALLEE void scfg_log_call_refused(const char *call, const char *words, const char *key,
                                             const void *buf, int32_t len, bool short_area = false);
