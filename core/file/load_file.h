// SPDX-License-Identifier: GPL-2.0-only
// Reading the configuration file whole.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/file/file_replace.h"
#include "core/seam/file_handle.h"
#include "core/seam/kernel_block.h"

// The whole file as one NUL-terminated text (size + 1 bytes), or none after a
// message, and then *error, when given, holds why (a negative error number).  On
// success *size, when given, receives the byte count, and *attributes, when given,
// the file's permission bits, owner and group, from the same open.  Only a regular
// file is read, and nothing is waited for at the open (a FIFO, a device); `flags`
// may add AX_O_NOFOLLOW.  With `kept` given, the open file is handed there instead
// of closed, for a caller that checks later that the name still holds it.
[[nodiscard]] kernel_block load_file(const char *path, uint32_t *size,
                                     file_attributes *attributes = nullptr,
                                     file_status *error = nullptr, uint32_t flags = 0,
                                     file_handle *kept = nullptr);
