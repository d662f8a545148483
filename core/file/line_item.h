// SPDX-License-Identifier: GPL-2.0-only
// The one rule of which lines set an item: a line sets the item that start-up
// applies it to, whatever form its name takes ("CFG_ID_" and the name, the bare
// name, the item's decimal number).  Start-up, the rewrite, the removal and the
// tool's lint all ask this.
#pragma once

#include "core/file/line_grammar.h"
#include "core/registry/cfg_item.h"

// The item that start-up applies the pair to, or none (a name of no item).
[[nodiscard]] inline cfg_item *item_set_by(const cfg_pair &pair)
{
    return lookup_config_item_by_id(pair.name);
}
