// SPDX-License-Identifier: GPL-2.0-only
// Replacing a file's whole content so that a crash or power cut at any moment leaves
// either the complete old content or the complete new one: the new content goes to
// a temporary file beside it, is flushed to storage, and is renamed over the file;
// then the directory is flushed so the rename itself is durable.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"

struct file_piece {
    const void *bytes;
    uint32_t count;
};

// A temporary file's name: the path, this suffix, '-' and six characters that make
// it the name of no other file, so that each writer has its own.  It is never read
// as configuration.  A leftover one (of a writer that died, or "PATH.tmp" of the
// releases that used one name for all) is removed by the next writer that holds the
// folder's lock.
inline constexpr const char scfg_temp_suffix[] = ".tmp";
inline constexpr const char scfg_temp_unique[] = "-XXXXXX";

// What the new file takes over from the one it replaces: its permission bits and,
// where the process may give them, its owner and group.
struct file_attributes {
    uint32_t mode;
    bool has_owner;
    uint32_t owner;
    uint32_t group;
};

// Writes the pieces, in order, as the new content of `path`, giving the new file the
// attributes.  The caller holds the lock of the file's folder (ax_file_lock_folder).  `path` must
// name the file itself, not a symbolic link to it: the rename replaces whatever the name holds.  0
// when the new content is in place; otherwise the file still holds its old content (nothing of the
// attempt is left behind, as far as the file system lets the layer remove it) and this is the
// negative error number of the step that failed.
// With `read` given (the open file whose content was read), the rename is made
// only while `path` still holds that file: -ESTALE when something else took its
// place meanwhile.
[[nodiscard]] file_status replace_file_content(const char *path, const file_piece *pieces,
                                               uint32_t piece_count,
                                               const file_attributes &attributes,
                                               int32_t read = -1);
