// SPDX-License-Identifier: GPL-2.0-only
// An item's value as text: the current one, the compiled-in default, and whether
// they differ.
#pragma once

#include <cstdint>
#include <string>

#include "core/registry/cfg_item.h"

// The current value in the form of the item's type (a snapshot of the pool).
std::string current_text(const cfg_item &row);
// The compiled-in default in that form; "<hidden>" for a built-in secret.
std::string default_text(const cfg_item &row);
// Whether the current bytes are other than the compiled-in default's.
bool differs_from_default(const cfg_item &row);
// The current bytes (a snapshot of the pool), the item's length of them.
void current_bytes(const cfg_item &row, uint8_t *bytes);
// The compiled-in default's bytes.
const uint8_t *default_bytes(const cfg_item &row);
// The item's first byte in the value pool.
uint32_t pool_position(const cfg_item &row);
