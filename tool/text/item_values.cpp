// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/item_values.h"

#include <cstring>

#include "core/codec/codec.h"
#include "core/registry/catalogue.h"
#include "core/registry/value_copy.h"

namespace {

// Gives an item's value as text or raw bytes, from the live pool or from the compiled-in defaults.
// The two pools share one layout, so an item's offset in the live pool also finds its default.
// Both texts come from the same formatter, run on a temporary row that points at the copied bytes.
std::string text_of(const cfg_item &row, uint8_t *bytes)
{
    const cfg_item shown{row.name, bytes, row.parser, row.length};
    char text[scfg_scratch_size];
    const char *formatted = cfg_item_sprintf(text, sizeof(text), &shown);
    return formatted ? formatted : "";
}

} // namespace

uint32_t pool_position(const cfg_item &row)
{
    // Holds only for a row whose value points into scfg_values_mem.
    return static_cast<uint32_t>(row.value - scfg_values_mem.bytes);
}

std::string current_text(const cfg_item &row)
{
    uint8_t bytes[scfg_max_item_length];
    scfg_value_snapshot(&row, bytes);
    return text_of(row, bytes);
}

std::string default_text(const cfg_item &row)
{
    // The catalogue is no place to read a built-in secret from.
    if (scfg_item_is_secret(&row))
        return "<hidden>";
    uint8_t bytes[scfg_max_item_length];
    std::memcpy(bytes, catalogue::default_pool.bytes + pool_position(row), row.length);
    return text_of(row, bytes);
}

bool differs_from_default(const cfg_item &row)
{
    uint8_t bytes[scfg_max_item_length];
    scfg_value_snapshot(&row, bytes);
    // Compares the item's full length, so bytes after a text's NUL count as a difference too.
    return std::memcmp(bytes, catalogue::default_pool.bytes + pool_position(row), row.length) != 0;
}

void current_bytes(const cfg_item &row, uint8_t *bytes)
{
    scfg_value_snapshot(&row, bytes);
}

const uint8_t *default_bytes(const cfg_item &row)
{
    return catalogue::default_pool.bytes + pool_position(row);
}
