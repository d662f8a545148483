// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/tool_only/item_removal.h"

#include "core/file/file_commit.h"
#include "core/file/line_grammar.h"
#include "core/file/line_item.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

namespace {

struct removal {
    const cfg_item *const *items;
    uint32_t count;
};

// Whether the line (a private copy, parsed in place) sets one of the items.
bool sets_one_of(char *line, const removal &edit)
{
    cfg_pair pair;
    if (parse_cfg_line(line, &pair) != cfg_line_pair)
        return false;
    const cfg_item *set = item_set_by(pair);
    for (uint32_t i = 0; set && i < edit.count; ++i)
        if (edit.items[i] == set)
            return true;
    return false;
}

// The kept lines, in order, in a block as long as the file; no pieces when no line
// sets the items.
file_outcome take_out_lines(const char *content, uint32_t size, bool exists, edited_content *out,
                            void *context)
{
    if (!exists)
        return file_outcome::done();
    const removal &edit = *static_cast<const removal *>(context);
    kernel_block kept(scfg_kmalloc(size + 1));
    kernel_block copy(scfg_kmalloc(size + 1));
    if (!kept || !copy)
        return file_outcome::failed("cannot be rewritten", -scfg_errno::nomem);
    uint32_t kept_size = 0;
    bool removed = false;
    cfg_line_spans lines(content, size);
    for (cfg_line_span line{}; lines.next(&line);) {
        // The line with the byte that ends it, when the file holds one.
        const uint32_t offset = static_cast<uint32_t>(line.start - content);
        const uint32_t whole = line.length + (offset + line.length < size ? 1 : 0);
        memcpy(copy.get(), line.start, line.length);
        copy.get()[line.length] = '\0';
        if (sets_one_of(copy.get(), edit)) {
            removed = true;
            continue;
        }
        memcpy(kept.get() + kept_size, line.start, whole);
        kept_size += whole;
    }
    if (!removed)
        return file_outcome::done();
    out->pieces[0] = {kept.get(), kept_size};
    out->count = 1;
    out->block = static_cast<kernel_block &&>(kept);
    return file_outcome::done();
}

} // namespace

file_outcome remove_item_lines(const char *path, const cfg_item *const *items, uint32_t count)
{
    removal edit{items, count};
    const file_outcome committed = commit_file(path, {take_out_lines, &edit});
    if (!committed.ok())
        warn_file_failure(path, committed);
    return committed;
}
