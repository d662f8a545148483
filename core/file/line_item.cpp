// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/line_item.h"

#include "core/registry/text.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

bool pair_sets_item(cfg_pair *pair, const cfg_item *item)
{
    const char *name = pair->name;
    // A number (digits, or '+' and digits) names an item by its id; any other name
    // is the item's with or without the prefix.
    const bool number = (*name >= '0' && *name <= '9') || *name == '+';
    if (!number) {
        if (scfg_text::begins_with(name, scfg_id_prefix))
            name += scfg_id_prefix_length;
        if (!scfg_text::begins_with(name, item->name))
            return false;
    }
    pair->name = strim(pair->name);
    return item_set_by(*pair) == item;
}
