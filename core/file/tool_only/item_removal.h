// SPDX-License-Identifier: GPL-2.0-only
// Taking items' lines out of the configuration file, so that the next start-up
// gives them their defaults (or the device tree's values).  Only the tool does.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/registry/cfg_item.h"

// Removes from the file at `path` every line that sets one of the `count` items
// (line_item.h), line break included, in one commit (file_commit.h); every other
// byte stays.  Done when no such line is left (no file, or none set them,
// included); otherwise the failure, after its warning, the file as it was.
// Callers hold g_scfg_mutex.
[[nodiscard]] file_outcome remove_item_lines(const char *path, const cfg_item *const *items,
                                             uint32_t count);
