// SPDX-License-Identifier: GPL-2.0-only
// The six value types: parsers (text to bytes, declared with the item record),
// formatters (bytes to text), the two dispatch tables and the trace line.
#pragma once

#include "core/registry/cfg_item.h"
#include "core/seam/call_state.h"

// Every parser writes from the start of a zero-filled scratch buffer of this size
// and never beyond it; the caller copies the item's length out of it.
inline constexpr uint32_t scfg_scratch_size = 512;

// A formatter renders `length` value bytes (at any alignment) as a NUL-terminated
// text into dst and returns dst.  Only the STRING formatter consults `capacity`;
// the others need at most 1 + 11 * 16 characters and the NUL for catalogue items.
using cfg_formatter = char *(*)(char *dst, uint32_t capacity, const uint8_t *value,
                                uint32_t length);

char *scfg_show_char(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length);
char *scfg_show_int(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length);
char *scfg_show_string(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length);
char *scfg_show_mac(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length);
char *scfg_show_char_array(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length);
char *scfg_show_int_array(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length);

struct parse_pair {
    const char *keyword;
    cfg_parser parser;
};
struct show_pair {
    cfg_parser parser;
    cfg_formatter formatter;
};
inline constexpr uint32_t scfg_type_count = 6;
// Keyword to parser, in the order the line grammar matches keywords: a keyword that
// extends a shorter one stands before it.
extern const parse_pair parse_pairs[scfg_type_count];
// Parser to formatter.
extern const show_pair show_pairs[scfg_type_count];

// The type keyword of a parser, or none.
const char *lookup_parser_name(cfg_parser parser);
// The item's value as text into dst, or none (with an error message) when the
// item's parser has no formatter.
char *cfg_item_sprintf(char *dst, uint32_t capacity, const cfg_item *item);
// Logs "<tag>: CFG_ID_<name> = <value> " without a level.
SCFG_THUMB_CALLEE void cfg_item_printf(const char *tag, const cfg_item *item);
