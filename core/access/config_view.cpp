// SPDX-License-Identifier: GPL-2.0-only
#include "core/access/config_view.h"

#include "core/file/item_line.h"
#include "core/seam/kernel_lib.h"
#include "core/registry/value_copy.h"

// Composes an item's line straight into the caller's buffer, from a snapshot unless it is secret,
// so the header's size must equal the composer's.
static_assert(SCFG_VIEW_LINE_SIZE == scfg_line_buffer_size);

extern "C" uint32_t scfg_view_line(uint32_t id, char *line)
{
    if (id >= scfg_item_count)
        return 0;
    const cfg_item *item = &ax_cfg_id[id];
    // A secret's line is composed from the record alone: its value is never copied.
    if (scfg_item_is_secret(item))
        return compose_item_line_with_text(line, item, "<hidden>");

    const cfg_item_snapshot value(item);
    const uint32_t length = compose_item_line(line, &value.item);
    if (length != 0)
        return length;
    // Length 0 means no line was composed; this one takes its place.
    const int comment = sprintf(
        line, "# CFG_ID_%s holds a text that a configuration file cannot hold\n", item->name);
    // A negative result cast to uint32_t would become a huge length.
    return comment > 0 ? static_cast<uint32_t>(comment) : 0;
}
