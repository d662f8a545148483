// SPDX-License-Identifier: GPL-2.0-only
// The one road by which item values change.
#pragma once

#include <cstdint>

#include "core/registry/cfg_item.h"

// Parses a value text with the item's parser and stores it.  SCFG_OK,
// SCFG_ERROR (the key names no item), SCFG_PARSE_FAILED (the text is refused) or
// SCFG_NO_MEMORY (the parser could not obtain its copy of the text); an update
// that is not SCFG_OK changes nothing.
uint32_t scfg_update(const char *key, const char *value);
// scfg_update with the key already resolved to `item` (none: the key names no
// item), with the same messages and results.
uint32_t scfg_update_resolved(const cfg_item *item, const char *key, const char *value);
// The first half of scfg_update: resolves the key and parses the text into the
// zero-filled scratch buffer (scfg_scratch_size bytes), with the same messages and
// results.  On SCFG_OK *item is the item and its value lies at the scratch start.
uint32_t scfg_parse_value(const char *key, const char *value, const cfg_item **item,
                          uint8_t *scratch);
// Stores the item's length of bytes from `bytes`, with the debug reports.  SCFG_OK.
uint32_t scfg_update_by_item(const cfg_item *item, const void *bytes);
