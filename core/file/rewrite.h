// SPDX-License-Identifier: GPL-2.0-only
// Rewriting one item's line of the configuration file after a write.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/registry/cfg_item.h"

// The item's line: of the lines that the grammar accepts and whose name is
// "CFG_ID_" and exactly the item's name, the last one before the first line the
// grammar refuses (where start-up stops), so the one start-up applies last.  The
// scan for it may find it, walk the whole file without it, stop at a refused line
// before any, or lack the memory to copy a long line.
enum class item_line_scan { found, not_found, refused, no_memory };

// Persists the item's current value in the file at `path`: its line replaced in
// place (a warning names the other lines that set it too), or appended when no
// line is the item's (after a line break, CR LF in a file whose lines end so, when
// the last line has none), or a new file holding the line alone when there is no
// file.  A symbolic link is followed: the file it names is
// replaced (or created, when the link dangles) and the link stays.  The file is
// replaced whole and durably, and it is left as it was when it exists but cannot be
// read whole, holds a line that the grammar refuses before the item's line
// (anywhere, when none is the item's), or cannot be replaced (the line buffer not
// obtained included); a warning says so, with the system's reason where there is
// one.  0 when the file holds the value; otherwise the value is kept in memory only,
// *why holds the warning's words that follow the path ("cannot be rewritten"), and
// the result is the reason: a negative error number, or scfg_no_reason.  Callers
// hold g_scfg_mutex.
[[nodiscard]] file_status write_scfg_file(const char *path, const cfg_item *item, const char **why);

// Persists the current values of the `count` items (an item given twice counts
// once) in one replacement of the file: each item's line put in as
// write_scfg_file puts it, in turn, into the content that the items before it left.
// 0 when the file holds them all; otherwise the file is as it was, every one of
// them is kept in memory only (a warning each), and *why and the result are as
// write_scfg_file gives them.  Callers hold g_scfg_mutex.
[[nodiscard]] file_status write_scfg_items(const char *path, const cfg_item *const *items,
                                           uint32_t count, const char **why);
