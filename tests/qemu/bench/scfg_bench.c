// SPDX-License-Identifier: GPL-2.0-only
/*
 * The store's reads on the board's build of the code, timed against what a driver
 * would otherwise use: the kernel's hash table keyed by the name's hash
 * (full_name_hash), then a copy of the value; the same keyed by hashlen_string
 * (hash and length in one pass); an open-addressing table of the same hashes
 * (no list to follow, the entry's hash and length compared before its name);
 * and a copy of the item's length behind a call.  Every measure runs
 * the same keys (every item once, in a fixed shuffled order) in each round; the
 * rounds interleave the measures, and the fastest round of each is printed:
 *
 *   scfg-bench: MEASURE NS_PER_ROUND
 *
 * in nanoseconds for one round of `calls` calls; only ratios of these lines mean
 * anything (bench-test computes them).  A read that fails is reported and fails
 * the module's load.
 */
#include <linux/hashtable.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/preempt.h>
#include <linux/printk.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/stringhash.h>

#include <vuzarad/scfg.h>

static int rounds = 31;
module_param(rounds, int, 0);
MODULE_PARM_DESC(rounds, "rounds of every measure; the fastest is printed");
static int repeat = 2;
module_param(repeat, int, 0);
MODULE_PARM_DESC(repeat, "passes over every item in one round");

/* The catalogue's names and lengths, in item-id order, from the catalogue itself. */
struct bench_item {
    const char *name;
    u32 length;
};

static const struct bench_item items[] = {
#define ITEM(type, name, length, value) {#name, length},
#include "core/registry/catalogue.def"
#undef ITEM
};

#define ITEM_COUNT ARRAY_SIZE(items)

/* The keys of every form, in one shuffled order of the ids. */
static u32 order[ITEM_COUNT];
static char *bare_keys[ITEM_COUNT];
static char *prefixed_keys[ITEM_COUNT];
static char *number_keys[ITEM_COUNT];

/* The baseline store: a hash table of the names, each entry holding its value. */
struct entry {
    struct hlist_node node;
    const char *name;
    u64 hashlen;
    u32 length;
    u8 value[SCFG_MAX_ITEM_LEN];
};

static DEFINE_HASHTABLE(table, 10);
static struct entry *entries;

/* The open-addressing table: 1,024 places for the 581 entries, probed in turn. */
#define OPEN_SIZE 1024
static struct entry *open_table[OPEN_SIZE];

/* The values packed as the store packs them, for the copy behind a call. */
static u8 pool[ITEM_COUNT * SCFG_MAX_ITEM_LEN];
static u32 offsets[ITEM_COUNT];

static u8 out[SCFG_MAX_ITEM_LEN];
static union {
    struct ax_device_config_tlv tlv;
    u8 bytes[sizeof(struct ax_device_config_tlv) + SCFG_MAX_ITEM_LEN];
} record;

/*
 * Reads from the hash table, behind a call as the store's exported reads are: the
 * key's length, its full_name_hash, the entries of its bucket compared by hash
 * and then by name; and the same with the hash and the length from one pass
 * (hashlen_string, which gives full_name_hash's hash), comparing both before the
 * name.
 */
static inline u32 copy_entry(const struct entry *e, s32 len, void *buf)
{
    if ((u32)len < e->length)
        return SCFG_ERROR;
    memcpy(buf, e->value, e->length);
    return SCFG_OK;
}

static noinline u32 hash_table_read(const char *key, s32 len, void *buf)
{
    const u32 hash = full_name_hash(NULL, key, strlen(key));
    struct entry *e;

    hash_for_each_possible(table, e, node, hash)
    {
        if (hashlen_hash(e->hashlen) == hash && strcmp(e->name, key) == 0)
            return copy_entry(e, len, buf);
    }
    return SCFG_ERROR;
}

static noinline u32 hashlen_table_read(const char *key, s32 len, void *buf)
{
    const u64 hashlen = hashlen_string(NULL, key);
    struct entry *e;

    hash_for_each_possible(table, e, node, hashlen_hash(hashlen))
    {
        if (e->hashlen == hashlen && memcmp(e->name, key, hashlen_len(hashlen)) == 0)
            return copy_entry(e, len, buf);
    }
    return SCFG_ERROR;
}

static noinline u32 open_table_read(const char *key, s32 len, void *buf)
{
    const u64 hashlen = hashlen_string(NULL, key);
    u32 at = hashlen_hash(hashlen) & (OPEN_SIZE - 1);
    const struct entry *e;

    for (; (e = open_table[at]) != NULL; at = (at + 1) & (OPEN_SIZE - 1)) {
        if (e->hashlen == hashlen && memcmp(e->name, key, hashlen_len(hashlen)) == 0)
            return copy_entry(e, len, buf);
    }
    return SCFG_ERROR;
}

static noinline u32 copy_item_length(u32 id, void *buf)
{
    if (id >= ITEM_COUNT)
        return SCFG_PARAM;
    memcpy(buf, pool + offsets[id], items[id].length);
    return SCFG_OK;
}

enum measure {
    NAME_READ,
    CFG_ID_NAME_READ,
    NUMBER_READ,
    TLV_GET,
    HASH_TABLE_READ,
    HASHLEN_TABLE_READ,
    OPEN_TABLE_READ,
    COPY_CALL,
    MEASURE_COUNT
};

static const char *const measure_names[MEASURE_COUNT] = {
    "name_read",       "cfg_id_name_read",   "number_read",           "tlv_get",
    "hash_table_read", "hashlen_table_read", "open_table_read",       "item_length_copy_call",
};

static u32 call(enum measure m, u32 i)
{
    const u32 id = order[i];

    switch (m) {
    case NAME_READ: return scfg_read(0, bare_keys[i], sizeof(out), out);
    case CFG_ID_NAME_READ: return scfg_read(0, prefixed_keys[i], sizeof(out), out);
    case NUMBER_READ: return scfg_read(0, number_keys[i], sizeof(out), out);
    case TLV_GET: record.tlv.type = id; return ax_device_config_tlv_get(0, &record.tlv);
    case HASH_TABLE_READ: return hash_table_read(bare_keys[i], sizeof(out), out);
    case HASHLEN_TABLE_READ: return hashlen_table_read(bare_keys[i], sizeof(out), out);
    case OPEN_TABLE_READ: return open_table_read(bare_keys[i], sizeof(out), out);
    case COPY_CALL: return copy_item_length(id, out);
    default: return SCFG_PARAM;
    }
}

/* One round of a measure: every key `repeat` times.  Its time, or 0 on a failure. */
static u64 run_round(enum measure m)
{
    u64 start, end;
    u32 failed = 0;
    int r;
    u32 i;

    preempt_disable();
    start = ktime_get_ns();
    for (r = 0; r < repeat; ++r)
        for (i = 0; i < ITEM_COUNT; ++i)
            failed |= call(m, i);
    end = ktime_get_ns();
    preempt_enable();
    if (failed) {
        pr_err("scfg-bench: %s failed\n", measure_names[m]);
        return 0;
    }
    return end - start;
}

static void free_keys(void)
{
    u32 i;

    for (i = 0; i < ITEM_COUNT; ++i) {
        kfree(bare_keys[i]);
        kfree(prefixed_keys[i]);
        kfree(number_keys[i]);
    }
    kfree(entries);
}

static int prepare(void)
{
    u32 i, slot, at = 0;

    /* A fixed permutation: a multiplier prime to the count walks every id once. */
    for (i = 0; i < ITEM_COUNT; ++i)
        order[i] = (u32)((i * 263u + 17u) % ITEM_COUNT);
    entries = kcalloc(ITEM_COUNT, sizeof(*entries), GFP_KERNEL);
    if (!entries)
        return -ENOMEM;
    for (i = 0; i < ITEM_COUNT; ++i) {
        const u32 id = order[i];

        bare_keys[i] = kstrdup(items[id].name, GFP_KERNEL);
        prefixed_keys[i] = kasprintf(GFP_KERNEL, "CFG_ID_%s", items[id].name);
        number_keys[i] = kasprintf(GFP_KERNEL, "%u", id);
        if (!bare_keys[i] || !prefixed_keys[i] || !number_keys[i])
            return -ENOMEM;
    }
    for (i = 0; i < ITEM_COUNT; ++i) {
        struct entry *e = &entries[i];

        e->name = items[i].name;
        e->length = items[i].length;
        e->hashlen = hashlen_string(NULL, e->name);
        if (scfg_read(0, e->name, sizeof(e->value), e->value) != SCFG_OK)
            return -EINVAL;
        hash_add(table, &e->node, hashlen_hash(e->hashlen));
        slot = hashlen_hash(e->hashlen) & (OPEN_SIZE - 1);
        while (open_table[slot])
            slot = (slot + 1) & (OPEN_SIZE - 1);
        open_table[slot] = e;
        offsets[i] = at;
        memcpy(pool + at, e->value, e->length);
        at += e->length;
    }
    return 0;
}

static int __init scfg_bench_init(void)
{
    u64 best[MEASURE_COUNT] = {0};
    int status = prepare();
    int round;
    int m;

    if (status) {
        pr_err("scfg-bench: setup failed (%d)\n", status);
        free_keys();
        return status;
    }
    for (round = 0; round < rounds; ++round) {
        for (m = 0; m < MEASURE_COUNT; ++m) {
            const u64 t = run_round(m);

            if (!t) {
                free_keys();
                return -EINVAL;
            }
            if (!best[m] || t < best[m])
                best[m] = t;
        }
    }
    pr_info("scfg-bench: calls %u rounds %d\n", (u32)(repeat * ITEM_COUNT), rounds);
    for (m = 0; m < MEASURE_COUNT; ++m)
        pr_info("scfg-bench: %s %llu\n", measure_names[m], best[m]);
    free_keys();
    return 0;
}

static void __exit scfg_bench_exit(void)
{
}

module_init(scfg_bench_init);
module_exit(scfg_bench_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Timing of the configuration store's reads against the kernel's hash table");
