// SPDX-License-Identifier: GPL-2.0-only
// The item record, the item table and the value pool.
#pragma once

#include <cstddef>
#include <cstdint>

// A value type is its parser: a text in the type's form to bytes at the start of
// `out` (the 512-byte scratch buffer).  0 when the text is accepted, -1 when not,
// parse_out_of_memory when the parser could not obtain the memory to look at it.
using cfg_parser = int (*)(const char *text, void *out);
inline constexpr int parse_out_of_memory = -2;

// The parsers of the six value types, which the catalogue names for its items;
// codec/ defines them.
int parse_char(const char *text, void *out);
int parse_int(const char *text, void *out);
int parse_string(const char *text, void *out);
int scfg_parse_mac(const char *text, void *out);
int parse_char_array(const char *text, void *out);
int parse_int_array(const char *text, void *out);

struct cfg_item {
    const char *name;  // without the "CFG_ID_" prefix
    uint8_t *value;    // the item's first pool byte; none until scfg_bind_values
    cfg_parser parser; // the value type
    uint32_t length;   // value size in bytes, 1 to 64
};

inline constexpr uint32_t scfg_item_count = 581;
inline constexpr uint32_t scfg_pool_size = 3200;
inline constexpr uint32_t scfg_max_item_length = 64;
inline constexpr const char scfg_id_prefix[] = "CFG_ID_";
inline constexpr uint32_t scfg_id_prefix_length = sizeof(scfg_id_prefix) - 1;

extern cfg_item ax_cfg_id[scfg_item_count];
// The values of all items, packed in table order without gaps or alignment, so a
// multi-byte value may start at any byte: every access is a byte copy.
struct scfg_pool {
    uint8_t bytes[scfg_pool_size];
};
extern scfg_pool scfg_values_mem;

// Points every record at its place in the pool.  Called once by start-up.
void scfg_bind_values();
// The item a key names: "CFG_ID_" + name, the bare name, or the decimal item id.
[[nodiscard]] cfg_item *lookup_config_item_by_id(const char *key);
// The comparison of the name search: key text against a cfg_item's name.
int compare_by_name(const void *key, const void *record);

inline uint32_t scfg_item_id(const cfg_item *item)
{
    return static_cast<uint32_t>(item - ax_cfg_id);
}
// Items whose value is a secret (a record of the table or a copy of one): the logs
// never show it.
bool scfg_item_is_secret(const cfg_item *item);
