// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/item_removal.h"

#include "core/file/file_replace.h"
#include "core/file/line_grammar.h"
#include "core/file/load_file.h"
#include "core/file/writer_lock.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_block.h"
#include "core/seam/kernel_lib.h"

namespace {

const char *not_removed(const char *path, const char *why)
{
    scfg_log(SCFG_LOG_WARNING, "ax-scfg: %s %s; no line was removed\n", path, why);
    return why;
}

// Whether start-up would apply the line (a private copy, parsed in place) to one
// of the items.
bool names_one_of(char *line, const cfg_item *const *items, uint32_t count)
{
    cfg_pair pair;
    if (parse_cfg_line(line, &pair) != cfg_line_pair)
        return false;
    const cfg_item *named = lookup_config_item_by_id(pair.name);
    for (uint32_t i = 0; named && i < count; ++i)
        if (items[i] == named)
            return true;
    return false;
}

} // namespace

const char *remove_item_lines(const char *path, const cfg_item *const *items, uint32_t count)
{
    // The writers' lock, as for a write: no other writer reads or replaces the file
    // until this one is done.
    kernel_block resolved;
    folder_lock lock;
    const file_status locked = lock_target(path, &resolved, &lock);
    if (locked == -scfg_errno::noent || locked == -scfg_errno::notdir)
        return nullptr; // no folder, no file: no line names them
    if (locked == -scfg_errno::again)
        return not_removed(path, "stayed locked by another writer for 5 s");
    if (locked < 0)
        return not_removed(path, "cannot be locked");
    if (!resolved) {
        // No file: no line names them.  A file that is there, yet not resolved, could
        // be a link that a rename would replace.
        const kernel_block there = load_file(path, nullptr);
        return there ? not_removed(path, "cannot be rewritten") : nullptr;
    }
    (void)ax_file_remove_leftovers(resolved.get(), scfg_temp_suffix);
    // Read without following a link at the resolved name, and kept open for the
    // check before the rename.
    uint32_t size = 0;
    file_attributes attributes{};
    file_handle read;
    const kernel_block old =
        load_file(resolved.get(), &size, &attributes, nullptr, AX_O_NOFOLLOW, &read);
    if (!old)
        return not_removed(path, "cannot be read");
    const char *const content = old.get();

    // The kept lines, in order, and a copy of one line at a time for the grammar:
    // neither is longer than the file.
    kernel_block kept(scfg_kmalloc(size + 1));
    kernel_block copy(scfg_kmalloc(size + 1));
    if (!kept || !copy)
        return not_removed(path, "cannot be rewritten: out of memory");
    uint32_t kept_size = 0;
    bool removed = false;
    cfg_line_spans lines(content, size);
    for (cfg_line_span line{}; lines.next(&line);) {
        // The line with the byte that ends it, when the file holds one.
        const uint32_t offset = static_cast<uint32_t>(line.start - content);
        const uint32_t whole = line.length + (offset + line.length < size ? 1 : 0);
        memcpy(copy.get(), line.start, line.length);
        copy.get()[line.length] = '\0';
        if (names_one_of(copy.get(), items, count)) {
            removed = true;
            continue;
        }
        memcpy(kept.get() + kept_size, line.start, whole);
        kept_size += whole;
    }
    if (!removed)
        return nullptr;
    const file_piece piece{kept.get(), kept_size};
    if (replace_file_content(resolved.get(), &piece, 1, attributes, read.get()) < 0)
        return not_removed(path, "cannot be rewritten");
    return nullptr;
}
