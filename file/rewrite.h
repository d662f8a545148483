// Rewriting one item's line of the configuration file after a write.
#pragma once

#include <cstdint>

#include "registry/cfg_item.h"

// The item's line: the first line that the grammar accepts and whose name is
// "CFG_ID_" and exactly the item's name.  The scan for it may find it, walk the
// whole file without it, stop at a line the grammar refuses, or lack the memory
// to copy a long line.
enum class item_line_scan { found, not_found, refused, no_memory };

// Persists the item's current value in the file at `path`: its line replaced in
// place, or appended when no line is the item's, or a new file holding the line
// alone when there is no file.  The file is replaced whole and durably, and it is
// left as it was when it exists but cannot be read whole, holds a line that the
// grammar refuses before the item's line (anywhere, when none is the item's), or
// cannot be replaced; a warning says so.  0, or SCFG_NO_MEMORY when the line buffer
// was not obtained (the file is untouched, and the same warning is given).  Callers
// hold g_scfg_mutex.
[[nodiscard]] int write_scfg_file(const char *path, const cfg_item *item);
