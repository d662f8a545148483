// SPDX-License-Identifier: GPL-2.0-only
// Why a file call failed: the kernel's negative error number, which the OS layer's
// calls give on the board and on the host alike (the boards' and the host's
// architectures share the kernel's generic numbering), with its name and text for
// the messages, since the kernel has no strerror.
#pragma once

#include <cstdint>

// The error numbers the file layer meets and names, as the kernel numbers them.
namespace scfg_errno {
inline constexpr int32_t perm = 1, noent = 2, io = 5, nxio = 6, badf = 9, again = 11, nomem = 12,
                         acces = 13, exist = 17, xdev = 18, notdir = 20, isdir = 21, inval = 22,
                         nfile = 23, mfile = 24, fbig = 27, nospc = 28, rofs = 30, nametoolong = 36,
                         nolck = 37, loop = 40, stale = 116, dquot = 122;
} // namespace scfg_errno

// A call's outcome: 0 for success, or a negative error number.
using file_status = int32_t;

// A failure with no system error behind it (a line the grammar refuses, a value the
// file cannot hold): its words say it all.  Below every error number.
inline constexpr file_status scfg_no_reason = -4096;

// The text of an error number, as strerror gives it (e.g. "Read-only file system"),
// for -error as for error; "error N" for one the table does not hold, written into
// `spare` (at least 20 bytes); null for scfg_no_reason.
[[nodiscard]] const char *file_error_text(file_status status, char *spare);
