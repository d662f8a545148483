// SPDX-License-Identifier: GPL-2.0-only
// Binding the table to the pool, and turning a key into an item.
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "core/registry/catalogue.h"
#include "core/registry/name_index.h"
#include "core/registry/text.h"

void scfg_bind_values()
{
    uint8_t *at = scfg_values_mem.bytes;
    for (cfg_item &item : ax_cfg_id) {
        item.value = at;
        at += item.length;
    }
}

int compare_by_name(const void *key, const void *record)
{
    return scfg_text::compare_names(static_cast<const char *>(key),
                                    static_cast<const cfg_item *>(record)->name);
}

constexpr name_index::table scfg_name_index = name_index::build();
static_assert(name_index::holds_every_name(scfg_name_index), "every name is in its own slot");

namespace {

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

constexpr uint32_t not_short = UINT32_MAX;

// Any other form through kstrtouint: the number, capped at scfg_item_count (no
// item), or not_short when kstrtouint refuses the key.  Out of line, so that the
// stack guard of its result's address stays off the path of names and short numbers.
[[gnu::noinline]] uint32_t long_number(const char *key)
{
    unsigned int id;
    if (kstrtouint(key, 10, &id) != 0)
        return not_short;
    return id < scfg_item_count ? id : scfg_item_count;
}

// The forms of one to three digits, which kstrtouint reads as that decimal number:
// the number, or not_short when the key has another form (kstrtouint decides).
uint32_t short_number(const char *key)
{
    uint32_t id = static_cast<uint32_t>(key[0] - '0');
    for (uint32_t i = 1; i < 4; ++i) {
        if (key[i] == '\0')
            return id;
        if (i == 3 || !is_digit(key[i]))
            break;
        id = id * 10 + static_cast<uint32_t>(key[i] - '0');
    }
    return not_short;
}

// "CFG_ID_" at the start of a key of at least seven bytes, as two words that overlap
// by one byte.
bool has_id_prefix(const char *key)
{
    static_assert(scfg_id_prefix_length == 7);
    constexpr uint32_t head = name_index::word_at(scfg_id_prefix);
    constexpr uint32_t tail = name_index::word_at(scfg_id_prefix + 3);
    return name_index::word_at(key) == head && name_index::word_at(key + 3) == tail;
}

// Whether two texts of `length` bytes (4 to 63) are equal, a word at a time (the
// kernel's memcmp goes byte by byte): words of eight bytes on a 64-bit processor,
// which halves the steps of the names of 20 to 36 bytes that most are.  The last
// word may overlap the one before; no byte past `length` is read.
bool same_text(const char *a, const char *b, uint32_t length)
{
    using name_index::long_word_at;
    using name_index::word_at;
    if (sizeof(void *) >= 8 && length >= 8) {
        uint64_t differ = long_word_at(a + length - 8) ^ long_word_at(b + length - 8);
        for (const char *end = a + length - 8; a < end; a += 8, b += 8)
            differ |= long_word_at(a) ^ long_word_at(b);
        return differ == 0;
    }
    uint32_t differ = word_at(a + length - 4) ^ word_at(b + length - 4);
    for (uint32_t i = 0; i + 4 < length; i += 4)
        differ |= word_at(a + i) ^ word_at(b + i);
    return differ == 0;
}

cfg_item *lookup_name(const char *name, size_t length)
{
    if (length < name_index::min_length || length > name_index::max_length)
        return nullptr;
    const uint16_t slot = name_index::probe(scfg_name_index, name, static_cast<uint32_t>(length));
    // A slot of another length (or an empty one) cannot hold this name.
    if (slot >> name_index::id_bits != length)
        return nullptr;
    cfg_item *item = &ax_cfg_id[slot & name_index::id_mask];
    return same_text(item->name, name, static_cast<uint32_t>(length)) ? item : nullptr;
}

} // namespace

cfg_item *lookup_config_item_by_id(const char *key)
{
    // A key that is a decimal number is an item id and never a name.  kstrtouint
    // reads one only after an optional '+' and a digit.
    if (is_digit(key[0])) {
        const uint32_t id = short_number(key);
        if (id != not_short)
            return id < scfg_item_count ? &ax_cfg_id[id] : nullptr;
    }
    if (is_digit(key[0]) || key[0] == '+') {
        const uint32_t id = long_number(key);
        if (id != not_short)
            return id < scfg_item_count ? &ax_cfg_id[id] : nullptr;
    }

    size_t length = strlen(key);
    if (length >= scfg_id_prefix_length && has_id_prefix(key)) {
        key += scfg_id_prefix_length;
        length -= scfg_id_prefix_length;
    }
    return lookup_name(key, length);
}

// By name, so that a copy of a record (a snapshot of its value) is recognised too.
bool scfg_item_is_secret(const cfg_item *item)
{
    static_assert(catalogue::index_of("PASSWD") < scfg_item_count &&
                  catalogue::index_of("OMCI_PSK") < scfg_item_count);
    return item->name && (scfg_text::compare_names(item->name, "PASSWD") == 0 ||
                          scfg_text::compare_names(item->name, "OMCI_PSK") == 0);
}
