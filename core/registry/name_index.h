// SPDX-License-Identifier: GPL-2.0-only
// The name index: a perfect hash over the catalogue's names, built by the compiler
// from catalogue.def (no second list, no generated file, no heap, nothing run at load
// time).  A name hashes to one bucket, whose displacement leads to one slot; the slot
// holds the id and the length of the only name that can be there, so a key of any
// other length is refused without reading a name, and a key of that length costs one
// exact comparison.  The result is the same as a search of the sorted table: the
// record whose name equals the key, or none.
#pragma once

#include <cstdint>

#include "core/registry/catalogue.h"
#include "core/registry/text.h"

namespace name_index {

inline constexpr uint32_t bucket_bits = 8;
inline constexpr uint32_t bucket_count = 1u << bucket_bits;
// The module's build asks for the compact index (kernel/Kbuild), as the index is
// part of the module's image: 608 slots, 5 % more than the names, where 1,024 take
// 832 bytes more, still with free slots for the last buckets to find within a
// displacement of a byte, for both hashes below.  The host keeps 1,024, a power of
// two, which a name's hash reaches with a mask: a step shorter on the look-up's
// chain of loads (6 % of a read by name on the host; no difference in the guests).
#ifdef VUZARAD_COMPACT_NAME_INDEX
inline constexpr uint32_t slot_count = 608;
#else
inline constexpr uint32_t slot_count = 1024;
#endif
// A slot: the item id in the low bits, the name's length above; 0 is an empty slot
// (no name is shorter than four characters).
inline constexpr uint32_t id_bits = 10;
inline constexpr uint16_t id_mask = (1u << id_bits) - 1;
static_assert(scfg_item_count <= id_mask + 1 && scfg_item_count <= slot_count);

constexpr uint32_t shortest_name()
{
    uint32_t n = UINT32_MAX;
    for (const catalogue::row &r : catalogue::rows)
        n = scfg_text::length(r.name) < n ? scfg_text::length(r.name) : n;
    return n;
}

constexpr uint32_t longest_name()
{
    uint32_t n = 0;
    for (const catalogue::row &r : catalogue::rows)
        n = scfg_text::length(r.name) > n ? scfg_text::length(r.name) : n;
    return n;
}

inline constexpr uint32_t min_length = shortest_name();
inline constexpr uint32_t max_length = longest_name();
static_assert(min_length >= 4, "the hash reads whole 4-byte words of a name");
static_assert(max_length < (1u << (16 - id_bits)), "a slot holds the name's length");

// Four bytes in little-endian order, whatever the processor's: the compiler turns
// this into one load where it can, and the index is the same in both builds.
constexpr uint32_t word_at(const char *p)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}

// Eight bytes in little-endian order.
constexpr uint64_t long_word_at(const char *p)
{
    return word_at(p) | static_cast<uint64_t>(word_at(p + 4)) << 32;
}

// A hash of every byte of a name of `length` (at least 4) bytes, in words of the
// processor's size: whole words from the start, then the last word, which may
// overlap the one before; on a 64-bit processor a name shorter than eight bytes
// is its first and its last four bytes.
constexpr uint32_t hash(const char *name, uint32_t length, uint32_t seed)
{
    if constexpr (sizeof(void *) >= 8) {
        uint64_t h = seed ^ (length * 0x9e3779b97f4a7c15u);
        if (length < 8) {
            h ^= word_at(name) | static_cast<uint64_t>(word_at(name + length - 4)) << 32;
        } else {
            for (uint32_t i = 0; i + 8 < length; i += 8)
                h = (h ^ long_word_at(name + i)) * 0xff51afd7ed558ccdu;
            h ^= long_word_at(name + length - 8);
        }
        h *= 0xc4ceb9fe1a85ec53u;
        h ^= h >> 29;
        return static_cast<uint32_t>(h >> 32);
    } else {
        uint32_t h = seed ^ (length * 0x9e3779b1u);
        for (uint32_t i = 0; i + 4 < length; i += 4)
            h = (h ^ word_at(name + i)) * 0x85ebca6bu;
        h = (h ^ word_at(name + length - 4)) * 0xc2b2ae35u;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        return h;
    }
}

constexpr uint32_t bucket_of(uint32_t h)
{
    return h >> (32 - bucket_bits);
}

// The hash's low bits and the displacement, around the end: for a power of two a
// mask, otherwise the hash's low half scaled to the slots (a multiplication, not a
// division).  The bucket comes from the high bits, so the members of a bucket spread
// over every slot.
constexpr uint32_t slot_of(uint32_t h, uint8_t displacement)
{
    static_assert(slot_count > UINT8_MAX && slot_count <= UINT16_MAX);
    if constexpr ((slot_count & (slot_count - 1)) == 0) {
        return (h + displacement) & (slot_count - 1);
    } else {
        const uint32_t slot = ((h & 0xffffu) * slot_count >> 16) + displacement;
        return slot < slot_count ? slot : slot - slot_count;
    }
}

struct table {
    uint32_t seed;
    // A byte each keeps the table small; a seed that needs a larger displacement
    // is passed over.
    uint8_t displacement[bucket_count];
    uint16_t slots[slot_count];
};

// Builds the index for one seed; false when two names of one bucket share their
// slot, or some bucket finds no free place.
constexpr bool try_build(uint32_t seed, table &t)
{
    uint32_t hashes[scfg_item_count]{};
    uint16_t bucket_size[bucket_count]{};
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const char *name = catalogue::rows[id].name;
        hashes[id] = hash(name, scfg_text::length(name), seed);
        ++bucket_size[bucket_of(hashes[id])];
    }
    // The members of every bucket, grouped: bucket b's ids from first[b] on.
    uint16_t first[bucket_count + 1]{};
    for (uint32_t b = 0; b < bucket_count; ++b)
        first[b + 1] = static_cast<uint16_t>(first[b] + bucket_size[b]);
    uint16_t fill[bucket_count]{};
    uint16_t members[scfg_item_count]{};
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const uint32_t b = bucket_of(hashes[id]);
        members[first[b] + fill[b]++] = static_cast<uint16_t>(id);
    }

    // Members of one bucket move together, so two that start on one slot would share
    // it for every displacement: this seed cannot serve.
    uint32_t largest = 0;
    for (uint32_t b = 0; b < bucket_count; ++b) {
        largest = bucket_size[b] > largest ? bucket_size[b] : largest;
        for (uint32_t i = first[b]; i < first[b + 1]; ++i)
            for (uint32_t j = first[b]; j < i; ++j)
                if (slot_of(hashes[members[i]], 0) == slot_of(hashes[members[j]], 0))
                    return false;
    }

    t = table{};
    t.seed = seed;
    bool taken[slot_count]{};
    // Larger buckets first, while the slots are still mostly free.
    for (uint32_t size = largest; size > 0; --size) {
        for (uint32_t b = 0; b < bucket_count; ++b) {
            if (bucket_size[b] != size)
                continue;
            uint32_t d = 0;
            for (; d <= UINT8_MAX; ++d) {
                bool fits = true;
                for (uint32_t i = 0; fits && i < size; ++i)
                    fits = !taken[slot_of(hashes[members[first[b] + i]], uint8_t(d))];
                if (fits)
                    break;
            }
            if (d > UINT8_MAX)
                return false;
            t.displacement[b] = static_cast<uint8_t>(d);
            for (uint32_t i = 0; i < size; ++i) {
                const uint32_t id = members[first[b] + i];
                const uint32_t s = slot_of(hashes[id], uint8_t(d));
                taken[s] = true;
                t.slots[s] = static_cast<uint16_t>(id | scfg_text::length(catalogue::rows[id].name)
                                                            << id_bits);
            }
        }
    }
    return true;
}

// Where the search for a seed starts: the seed that builds the index of today's
// catalogue, so that the compiler tries one (the compact index of a 64-bit module
// four); a changed catalogue may need a few.
inline constexpr uint32_t first_seed = 0x5cf6a003u;

// The first seed from first_seed on for which the index can be built; a table
// without names when none of the next 64 can (holds_every_name then fails).
constexpr table build()
{
    table t{};
    for (uint32_t seed = first_seed; seed < first_seed + 64; ++seed)
        if (try_build(seed, t))
            return t;
    return table{};
}

// The only slot a name of `length` bytes can occupy: its content, 0 when empty.
constexpr uint16_t probe(const table &t, const char *name, uint32_t length)
{
    const uint32_t h = hash(name, length, t.seed);
    return t.slots[slot_of(h, t.displacement[bucket_of(h)])];
}

// Every catalogue name sits in the slot it probes, under its own id and length.
constexpr bool holds_every_name(const table &t)
{
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const char *name = catalogue::rows[id].name;
        const uint32_t length = scfg_text::length(name);
        if (probe(t, name, length) != (id | length << id_bits))
            return false;
    }
    return true;
}

} // namespace name_index

// The index of the catalogue's names that key resolution probes.
extern const name_index::table scfg_name_index;
