// SPDX-License-Identifier: GPL-2.0-only
// Indivisible copies of item values.  A read never returns a mix of old and new
// bytes, and two stores of one item never leave a mix: the platform's sequence
// counter (core/seam/kernel_api.h) orders them.  Reads take no lock, never sleep
// and never allocate, so they may run in any context.
#pragma once

#include "core/registry/cfg_item.h"

// Copies the item's current value (its length in bytes) to dst.
void scfg_value_snapshot(const cfg_item *item, void *dst);
// Replaces the item's value with the item's length of bytes from src.
void scfg_value_publish(const cfg_item *item, const void *src);

// A copy of an item's value, with a record that points at it, so the codecs can
// render the value without touching the pool while stores may run.
struct cfg_item_snapshot {
    uint8_t bytes[scfg_max_item_length];
    cfg_item item;

    explicit cfg_item_snapshot(const cfg_item *source)
        : item{source->name, bytes, source->parser, source->length}
    {
        scfg_value_snapshot(source, bytes);
    }
    cfg_item_snapshot(const cfg_item_snapshot &) = delete;
    cfg_item_snapshot &operator=(const cfg_item_snapshot &) = delete;
};
