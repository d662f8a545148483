// SPDX-License-Identifier: GPL-2.0-only
// Taking items' lines out of the configuration file, so that the next start-up
// gives them their defaults (or the device tree's values).
#pragma once

#include <cstdint>

#include "core/registry/cfg_item.h"

// Removes from the file at `path` every line that start-up would apply to one of
// the `count` items (the line's name resolved as start-up resolves it), line break
// included, through the same durable replacement as a write; every other byte
// stays.  A symbolic link is followed as a write follows it.  Null when no such
// line is left (no file, or none named them, included); otherwise the file is as it
// was and this says why, after a warning.  Callers hold g_scfg_mutex.
[[nodiscard]] const char *remove_item_lines(const char *path, const cfg_item *const *items,
                                            uint32_t count);
