// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/line_item.h"

#include "core/registry/text.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

namespace {

// In the module's Thumb-2 build on an ARM kernel, a call to a global function of
// this file would be a BL that the kernel's module loader cannot resolve
// (kernel/Kbuild): the file's own callers reach the body by its internal name.
[[gnu::noinline]] bool may_set(const char *name, const cfg_item *item)
{
    // A number (digits, or '+' and digits) names an item by its id; any other name
    // is the item's with or without the prefix.  No item's name nor the prefix holds
    // an '=', so a name ended by one compares as a NUL-ended one.
    if ((*name >= '0' && *name <= '9') || *name == '+')
        return true;
    if (scfg_text::begins_with(name, scfg_id_prefix))
        name += scfg_id_prefix_length;
    return scfg_text::begins_with(name, item->name);
}

} // namespace

bool name_may_set_item(const char *name, const cfg_item *item)
{
    return may_set(name, item);
}

bool pair_sets_item(cfg_pair *pair, const cfg_item *item)
{
    if (!may_set(pair->name, item))
        return false;
    pair->name = strim(pair->name);
    return item_set_by(*pair) == item;
}
