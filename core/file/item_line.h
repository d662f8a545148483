// SPDX-License-Identifier: GPL-2.0-only
// The line by which the store writes an item into the configuration file:
//   KEYWORD(15) CFG_ID_NAME(60) = VALUE;
// which the line grammar reads back as the prefixed name and the value text.
#pragma once

#include <cstdint>

#include "core/registry/cfg_item.h"

// The rewrite's line buffer; the value is rendered from this offset on, behind the
// 86 characters that precede it in every line.
inline constexpr uint32_t scfg_line_buffer_size = 1024;
inline constexpr uint32_t scfg_line_value_offset = 128;

// Whether a STRING value can stand in the file at all: the grammar cuts a line at
// '#', '[' and ';' wherever they stand, a line feed ends the line, and a double quote
// never becomes part of a value.
[[nodiscard]] bool string_value_is_writable(const uint8_t *value, uint32_t length);

// Composes the item's line, newline included, at the start of `buffer`
// (scfg_line_buffer_size bytes) and gives its length; 0 when the item has no type
// keyword or formatter, or holds a STRING that the file cannot hold.  A STRING
// holding a blank, tab or carriage return is put between double quotes, so that it
// reads back unchanged, and so is one holding a brace, which the lint of the file
// would report outside them.
[[nodiscard]] uint32_t compose_item_line(char *buffer, const cfg_item *item);
// The item's line with `text` in place of its value, unquoted (a marker such as
// "<hidden>", never a value to read back); 0 as for compose_item_line.
[[nodiscard]] uint32_t compose_item_line_with_text(char *buffer, const cfg_item *item,
                                                   const char *text);
