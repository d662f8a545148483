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

// Whether the pair, its name as split_cfg_line leaves it (white space behind it
// kept), sets `item`: item_set_by on the trimmed name, asked only of a name that can
// be one of the item's forms, so that a scan of the file for one item looks most
// lines up not at all.
[[nodiscard]] bool pair_sets_item(cfg_pair *pair, const cfg_item *item);

// Whether a name (white space behind it kept, ended by a NUL or by its '=') can be
// one of the item's forms: false says that the pair does not set the item.
[[nodiscard]] bool name_may_set_item(const char *name, const cfg_item *item);
