// SPDX-License-Identifier: GPL-2.0-only
// Compile-time reading of catalogue.def: the rows as constant data, from which the
// item table and the value pool are built and checked.
#pragma once

#include <cstdint>

#include "core/registry/cfg_item.h"
#include "core/registry/text.h"

#ifndef SCFG_DEFAULT_PASSWD
#error "SCFG_DEFAULT_PASSWD (the PASSWD default, twelve characters) is a build setting"
#endif

namespace catalogue {

enum class value_type { CHAR, INT, STRING, MAC, CHAR_ARRAY, INT_ARRAY };

// A default as given in the catalogue: its first `count` bytes; the rest of the
// item is `fill`.
struct default_bytes {
    uint8_t bytes[scfg_max_item_length]{};
    uint32_t count = 0;
    bool fills = false;
    uint8_t fill = 0;
};

struct row {
    value_type type;
    const char *name;
    uint32_t length;
    default_bytes value;
};

constexpr default_bytes ZERO{};

constexpr default_bytes U8(uint32_t v)
{
    default_bytes d;
    d.bytes[0] = static_cast<uint8_t>(v);
    d.count = v <= 0xff ? 1 : scfg_max_item_length + 1; // too large: fails the fit check
    return d;
}

constexpr default_bytes U32(uint32_t v)
{
    default_bytes d;
    for (int i = 0; i < 4; ++i)
        d.bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    d.count = 4;
    return d;
}

template <typename... T> constexpr default_bytes BYTES(T... v)
{
    static_assert(sizeof...(v) <= scfg_max_item_length);
    default_bytes d;
    uint32_t i = 0;
    bool fit = true;
    ((fit = fit && static_cast<uint64_t>(v) <= 0xff, d.bytes[i++] = static_cast<uint8_t>(v)), ...);
    d.count = fit ? i : scfg_max_item_length + 1;
    return d;
}

template <typename... T> constexpr default_bytes WORDS(T... v)
{
    static_assert(sizeof...(v) * 4 <= scfg_max_item_length);
    default_bytes d;
    uint32_t i = 0;
    ((d.bytes[i] = static_cast<uint8_t>(v), d.bytes[i + 1] = static_cast<uint8_t>(v >> 8),
      d.bytes[i + 2] = static_cast<uint8_t>(v >> 16),
      d.bytes[i + 3] = static_cast<uint8_t>(v >> 24), i += 4),
     ...);
    d.count = i;
    return d;
}

template <uint32_t N> constexpr default_bytes TEXT(const char (&text)[N])
{
    static_assert(N - 1 <= scfg_max_item_length);
    default_bytes d;
    for (uint32_t i = 0; i + 1 < N; ++i)
        d.bytes[i] = static_cast<uint8_t>(text[i]);
    d.count = N - 1;
    return d;
}

constexpr default_bytes FILL(uint8_t v)
{
    default_bytes d;
    d.fills = true;
    d.fill = v;
    return d;
}

inline constexpr row rows[] = {
#define ITEM(type, name, length, value) {value_type::type, #name, length, value},
#include "core/registry/catalogue.def"
#undef ITEM
};

constexpr cfg_parser parser_of(value_type type)
{
    switch (type) {
    case value_type::CHAR: return parse_char;
    case value_type::INT: return parse_int;
    case value_type::STRING: return parse_string;
    case value_type::MAC: return scfg_parse_mac;
    case value_type::CHAR_ARRAY: return parse_char_array;
    case value_type::INT_ARRAY: return parse_int_array;
    }
    return nullptr;
}

constexpr bool names_strictly_ascending()
{
    for (uint32_t i = 1; i < scfg_item_count; ++i)
        if (scfg_text::compare_names(rows[i - 1].name, rows[i].name) >= 0)
            return false;
    return true;
}

constexpr bool names_well_formed()
{
    for (const row &r : rows) {
        uint32_t n = scfg_text::length(r.name);
        if (n < 4 || n > 40)
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            char c = r.name[i];
            // One lower-case letter: the "o" of "CoS" in the 32 class-of-service
            // thresholds L2TE_SRC0_PRI_THRSH_PROFILE_CoS0_THH ... _CoS7_THL, whose
            // names the board's drivers use as they stand.
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == 'o'))
                return false;
        }
    }
    return true;
}

constexpr uint32_t total_length()
{
    uint32_t sum = 0;
    for (const row &r : rows)
        sum += r.length;
    return sum;
}

constexpr bool length_fits_type(value_type type, uint32_t length)
{
    switch (type) {
    case value_type::CHAR: return length == 1;
    case value_type::INT: return length == 4;
    case value_type::MAC: return length == 6;
    case value_type::INT_ARRAY: return length % 4 == 0;
    default: return true;
    }
}

constexpr uint32_t longest_length()
{
    uint32_t longest = 0;
    for (const row &r : rows)
        longest = r.length > longest ? r.length : longest;
    return longest;
}

constexpr bool lengths_fit_types()
{
    for (const row &r : rows)
        if (r.length < 1 || r.length > scfg_max_item_length || !length_fits_type(r.type, r.length))
            return false;
    return true;
}

constexpr bool defaults_fit()
{
    for (const row &r : rows)
        if (r.value.count > r.length)
            return false;
    return true;
}

constexpr uint32_t index_of(const char *name)
{
    for (uint32_t i = 0; i < scfg_item_count; ++i)
        if (scfg_text::compare_names(rows[i].name, name) == 0)
            return i;
    return scfg_item_count;
}

static_assert(sizeof(rows) / sizeof(rows[0]) == scfg_item_count, "the catalogue has 581 rows");
static_assert(names_strictly_ascending(), "catalogue names stand in strictly ascending byte order");
static_assert(names_well_formed(), "catalogue names have 4 to 40 characters of [A-Z0-9_o]");
static_assert(total_length() == scfg_pool_size, "the lengths add up to the pool size");
static_assert(lengths_fit_types(), "every length is one its type can hold");
static_assert(defaults_fit(), "every default fits its item's length");
static_assert(scfg_text::length(SCFG_DEFAULT_PASSWD) == 12,
              "the PASSWD default has twelve characters and fills the item");

// The pool image that the catalogue's defaults give.
constexpr scfg_pool build_pool()
{
    scfg_pool pool{};
    uint32_t at = 0;
    for (const row &r : rows) {
        for (uint32_t i = 0; i < r.length; ++i)
            pool.bytes[at + i] = r.value.fills       ? r.value.fill
                                 : i < r.value.count ? r.value.bytes[i]
                                                     : 0;
        at += r.length;
    }
    return pool;
}

// The compiled-in defaults as a fresh load finds the pool: the value pool starts as
// this image, and the host puts it back between loads.  Only the host keeps it as
// data; the module's pool is initialised from it at compile time.
inline constexpr scfg_pool default_pool = build_pool();

} // namespace catalogue
