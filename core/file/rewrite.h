// SPDX-License-Identifier: GPL-2.0-only
// Persisting items' values in the configuration file after a write.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/registry/cfg_item.h"

// Puts the current values of the `count` items (an item given twice counts once)
// into the file at `path` in one commit (file_commit.h), each in turn into the
// content that the items before it left: the item's line, the one that start-up
// applies last for it (whatever name form it uses), replaced from its first byte up
// to its ';', or, when no line sets it, the item's line appended (after a line
// break, CR LF in a file whose lines end so, when the last line has none), or a new
// file holding the lines alone.  Refused, the file as it was, when it holds a line
// that the grammar refuses before the item's line (anywhere, when none is the
// item's) or a value it cannot hold.  Done, after a note of the other lines that
// set an item; otherwise the failure, after its warning.  Callers hold
// g_scfg_mutex.
[[nodiscard]] file_outcome write_scfg_items(const char *path, const cfg_item *const *items,
                                            uint32_t count);
