// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/item_removal.h"

#include "core/file/file_replace.h"
#include "core/file/line_grammar.h"
#include "core/file/load_file.h"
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
    const kernel_block resolved(ax_file_resolve(path));
    if (!resolved) {
        // No file: no line names them.  A file that is there, yet not resolved, could
        // be a link that a rename would replace.
        const kernel_block there = load_file(path, nullptr);
        return there ? not_removed(path, "cannot be rewritten") : nullptr;
    }
    uint32_t size = 0;
    file_attributes attributes{};
    const kernel_block old = load_file(resolved.get(), &size, &attributes);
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
    if (!replace_file_content(resolved.get(), &piece, 1, attributes))
        return not_removed(path, "cannot be rewritten");
    return nullptr;
}
