// SPDX-License-Identifier: GPL-2.0-only
// The one commit of the configuration file: every change of it (a write, a batch,
// a removal) is an edit fed to commit_file, which locks, loads, edits and replaces.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/seam/kernel_block.h"

struct file_piece {
    const void *bytes;
    uint32_t count;
};

// The content an edit gives: pieces, in order, each in the old content or in
// `block`; no pieces at all when the file is to stay as it is.
struct edited_content {
    static constexpr uint32_t most_pieces = 4;
    file_piece pieces[most_pieces];
    uint32_t count = 0;
    kernel_block block;
};

// An edit: a pure function over bytes.  Given the old content (`size` bytes and a
// NUL; none, size 0, when there is no file), it fills *out, or says why it cannot.
struct file_edit {
    file_outcome (*apply)(const char *content, uint32_t size, bool exists, edited_content *out,
                          void *context);
    void *context;
};

// How long a writer waits for the others before it gives up: far longer than any
// write holds the lock (two flushes), short enough that a stuck writer is told.
inline constexpr uint32_t scfg_lock_wait_ms = 5000;

// The names beside the file `NAME`: its writers' lock `NAME.lock`, and each
// writer's temporary file `NAME.tmp-XXXXXX` (six characters that make it the name of
// no other file).  A leftover temporary file (of a writer that died, or "NAME.tmp"
// of the releases that used one name for all) is removed by the next writer that
// holds the lock.  Neither is ever read as configuration.
inline constexpr const char scfg_lock_suffix[] = ".lock";
inline constexpr const char scfg_temp_suffix[] = ".tmp";
inline constexpr const char scfg_temp_unique[] = "-XXXXXX";

// Under the writers' lock of the file that `path` names (a symbolic link followed
// under the link rule; the file it names is replaced, the link stays), loads the
// file whole, applies the edit and, when it changes anything, replaces the file
// durably: a crash leaves the old content or the new, whole.  The new file keeps the
// old one's mode, and its owner and group where the process may give them (a new
// file: 0600, the writer's).  The replacement is made only while the name still
// holds the file read (or, for a new file, nothing).  Done, or the failure, the
// file then as it was.  Callers hold g_scfg_mutex.
[[nodiscard]] file_outcome commit_file(const char *path, const file_edit &edit);
