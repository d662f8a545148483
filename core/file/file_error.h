// SPDX-License-Identifier: GPL-2.0-only
// Why a file call failed: the kernel's negative error number, which the OS layer's
// calls give on the board and on the host alike (the boards' and the host's
// architectures share the kernel's generic numbering), with its name and text for
// the messages, since the kernel has no strerror.
#pragma once

#include <cstdint>

#include "core/registry/cfg_item.h"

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

// What every file operation gives: done, or failed with the words that follow the
// file's path in the warning ("cannot be read") and the system's reason (a negative
// error number, or scfg_no_reason when the words say it all).
class [[nodiscard]] file_outcome {
public:
    static constexpr file_outcome done() { return file_outcome(nullptr, 0); }
    static constexpr file_outcome failed(const char *words, file_status reason = scfg_no_reason)
    {
        return file_outcome(words, reason);
    }

    constexpr bool ok() const { return words_ == nullptr; }
    constexpr const char *words() const { return words_; }
    constexpr file_status reason() const { return reason_; }

private:
    constexpr file_outcome(const char *words, file_status reason) : words_(words), reason_(reason)
    {
    }

    const char *words_;
    file_status reason_;
};

// The one warning of a failed file operation, "ax-scfg: PATH WORDS[: REASON]; ..."
// ending in what it means: each of the `count` items (an item given twice counts
// once) "is kept in memory only", or, with no items, "no line was removed".
void warn_file_failure(const char *path, const file_outcome &outcome,
                       const cfg_item *const *items = nullptr, uint32_t count = 0);
