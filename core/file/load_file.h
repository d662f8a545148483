// SPDX-License-Identifier: GPL-2.0-only
// Reading the configuration file whole.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/seam/ax_osal.h"
#include "core/seam/file_handle.h"
#include "core/seam/kernel_block.h"

// A file read whole: its bytes and one NUL behind them (size + 1 bytes), and what
// one look at the open file told (mode, owner, group, links).
struct loaded_file {
    kernel_block text;
    uint32_t size = 0;
    ax_file_info info{};
    file_handle open; // the file read, when the caller asked to keep it open
};

// Reads `name` in the folder whole: 0 with *file filled, or the negative error
// number after the loader's one message (*file then holds nothing).  Only a regular
// file is read, never through a link at the name, nothing waited for at the open;
// with `keep_open` the open file stays in file->open, for a caller that checks
// later that the name still holds it.
[[nodiscard]] file_status load_file_at(int32_t folder, const char *name, loaded_file *file,
                                       bool keep_open = false);
// The same for a path, its folder reached under the link rule.
[[nodiscard]] file_status load_file(const char *path, loaded_file *file);
