// SPDX-License-Identifier: GPL-2.0-only
// Reads by bare name, by "CFG_ID_" name and by number, and TLV gets, over items
// spread across the whole table, against hash maps (std::string and std::string_view
// keys), an open-addressing table with the names' hashes kept, a linear scan over the names
// and plain copies inline and behind a call; and the name comparisons of a look-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/bench_files.h"
#include "bench/suites.h"
#include "core/registry/cfg_item.h"
#include "core/registry/name_index.h"
#include "core/registry/value_copy.h"
#include "vuzarad/scfg.h"

namespace bench {
namespace {

// The store started on the complete file, for one benchmark.
class started_store {
public:
    started_store() { start_store(put_file("read.txt", complete_file())); }
    started_store(const started_store &) = delete;
    started_store &operator=(const started_store &) = delete;
    ~started_store() { stop_store(); }
};

enum class key_form { bare, prefixed, number };

// The keys of the spread order in one form; the strings live as long as the list.
struct key_list {
    std::vector<std::string> texts;
    std::vector<const char *> keys;

    explicit key_list(key_form form)
    {
        for (uint32_t id : spread_ids()) {
            const std::string name = ax_cfg_id[id].name;
            texts.push_back(form == key_form::bare       ? name
                            : form == key_form::prefixed ? scfg_id_prefix + name
                                                         : std::to_string(id));
        }
        for (const std::string &text : texts)
            keys.push_back(text.c_str());
    }
};

// The item values after start-up, as the baselines hold them.
std::vector<std::vector<uint8_t>> current_values()
{
    std::vector<std::vector<uint8_t>> values;
    for (const cfg_item &item : ax_cfg_id)
        values.emplace_back(item.value, item.value + item.length);
    return values;
}

void read_by(benchmark::State &state, key_form form)
{
    const started_store store;
    const key_list list(form);
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    for (const char *key : list.keys) {
        if (scfg_read(0, key, sizeof(buf), buf) != SCFG_OK) {
            state.SkipWithError(("scfg_read refused " + std::string(key)).c_str());
            return;
        }
    }
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = scfg_read(0, list.keys[i], sizeof(buf), buf);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == list.keys.size())
            i = 0;
    }
}

void tlv_get(benchmark::State &state)
{
    const started_store store;
    const std::vector<uint32_t> &ids = spread_ids();
    alignas(ax_device_config_tlv_t)
        uint8_t record[sizeof(ax_device_config_tlv_t) + SCFG_MAX_ITEM_LEN];
    auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
    size_t i = 0;
    for (auto _ : state) {
        tlv->type = ids[i];
        uint32_t status = ax_device_config_tlv_get(0, tlv);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == ids.size())
            i = 0;
    }
}

// The keys of the bare names as a map of `Key` takes them: std::string, or
// std::string_view with the length already known (no strlen in the timed loop).
template <typename Key> std::vector<Key> map_keys(const key_list &list)
{
    return std::vector<Key>(list.texts.begin(), list.texts.end());
}

// A key-value store built on a hash map keyed by std::string or std::string_view:
// look the name up, copy the value.  The keys are ready-made, so no key is built in
// the timed loop.
template <typename Key> void map_read(benchmark::State &state)
{
    const started_store store;
    std::unordered_map<Key, std::vector<uint8_t>> map;
    const std::vector<std::vector<uint8_t>> values = current_values();
    for (uint32_t id = 0; id < scfg_item_count; ++id)
        map.emplace(ax_cfg_id[id].name, values[id]);
    const key_list list(key_form::bare);
    const std::vector<Key> keys = map_keys<Key>(list);
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = SCFG_ERROR;
        const auto found = map.find(keys[i]);
        if (found != map.end() && found->second.size() <= sizeof(buf)) {
            std::memcpy(buf, found->second.data(), found->second.size());
            status = SCFG_OK;
        }
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == keys.size())
            i = 0;
    }
}

// The hash map's look-up alone, a baseline of name resolution.
template <typename Key> void map_find(benchmark::State &state)
{
    std::unordered_map<Key, uint32_t> map;
    for (uint32_t id = 0; id < scfg_item_count; ++id)
        map.emplace(ax_cfg_id[id].name, id);
    const key_list list(key_form::bare);
    const std::vector<Key> keys = map_keys<Key>(list);
    size_t i = 0;
    for (auto _ : state) {
        const auto found = map.find(keys[i]);
        benchmark::DoNotOptimize(found);
        if (++i == keys.size())
            i = 0;
    }
}

// An open-addressing table of 1,024 entries (a power of two, so a mask takes the
// place of the map's division), each with the name's hash computed when it was
// filled: a look-up hashes the key once and compares a name only where the hash
// and the length agree; the values sit in the entries, copied inline.
class open_table {
public:
    struct entry {
        uint64_t hash = 0;
        const char *name = nullptr;
        uint32_t length = 0;
        uint32_t value_length = 0;
        uint8_t value[SCFG_MAX_ITEM_LEN];
    };

    open_table()
    {
        for (uint32_t id = 0; id < scfg_item_count; ++id) {
            const cfg_item &item = ax_cfg_id[id];
            const std::string_view name = item.name;
            const uint64_t hash = std::hash<std::string_view>{}(name);
            size_t at = hash & mask;
            while (entries_[at].name)
                at = (at + 1) & mask;
            entry &e = entries_[at];
            e.hash = hash;
            e.name = item.name;
            e.length = static_cast<uint32_t>(name.size());
            e.value_length = item.length;
            std::memcpy(e.value, item.value, item.length);
        }
    }

    const entry *find(std::string_view key) const
    {
        const uint64_t hash = std::hash<std::string_view>{}(key);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const entry &e = entries_[at];
            if (!e.name)
                return nullptr;
            if (e.hash == hash && e.length == key.size() &&
                std::memcmp(e.name, key.data(), key.size()) == 0)
                return &e;
        }
    }

private:
    static constexpr size_t mask = 1023;
    std::vector<entry> entries_ = std::vector<entry>(mask + 1);
};

void open_table_read(benchmark::State &state)
{
    const started_store store;
    const open_table table;
    const key_list list(key_form::bare);
    const std::vector<std::string_view> keys = map_keys<std::string_view>(list);
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = SCFG_ERROR;
        if (const open_table::entry *e = table.find(keys[i])) {
            std::memcpy(buf, e->value, e->value_length);
            status = SCFG_OK;
        }
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == keys.size())
            i = 0;
    }
}

void open_table_find(benchmark::State &state)
{
    const started_store store;
    const open_table table;
    const key_list list(key_form::bare);
    const std::vector<std::string_view> keys = map_keys<std::string_view>(list);
    size_t i = 0;
    for (auto _ : state) {
        const open_table::entry *e = table.find(keys[i]);
        benchmark::DoNotOptimize(e);
        if (++i == keys.size())
            i = 0;
    }
}

// A key-value store with a flat list: compare the name with every entry in turn.
void linear_scan_read(benchmark::State &state)
{
    const started_store store;
    struct entry {
        const char *name;
        std::vector<uint8_t> value;
    };
    std::vector<entry> entries;
    const std::vector<std::vector<uint8_t>> values = current_values();
    for (uint32_t id = 0; id < scfg_item_count; ++id)
        entries.push_back({ax_cfg_id[id].name, values[id]});
    const key_list list(key_form::bare);
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = SCFG_ERROR;
        for (const entry &e : entries) {
            if (std::strcmp(e.name, list.keys[i]) == 0) {
                std::memcpy(buf, e.value.data(), e.value.size());
                status = SCFG_OK;
                break;
            }
        }
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == list.keys.size())
            i = 0;
    }
}

// The floor of any read by number: a bounds check and one 64-byte copy.
void memcpy64_read(benchmark::State &state)
{
    const started_store store;
    std::vector<uint8_t> pool(scfg_pool_size + SCFG_MAX_ITEM_LEN);
    std::memcpy(pool.data(), scfg_values_mem.bytes, scfg_pool_size);
    std::vector<uint32_t> offsets;
    for (const cfg_item &item : ax_cfg_id)
        offsets.push_back(static_cast<uint32_t>(item.value - scfg_values_mem.bytes));
    const std::vector<uint32_t> &ids = spread_ids();
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    uint32_t room = sizeof(buf);
    benchmark::DoNotOptimize(room);
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = SCFG_PARAM;
        const uint32_t id = ids[i];
        if (id < scfg_item_count && room >= SCFG_MAX_ITEM_LEN) {
            std::memcpy(buf, pool.data() + offsets[id], SCFG_MAX_ITEM_LEN);
            status = SCFG_OK;
        }
        benchmark::DoNotOptimize(status);
        // The area is read nowhere else: without this the compiler drops the copy,
        // and the floor is a bounds check alone, whose time swings by a fifth with
        // where the loop falls against the 64-byte lines of code.
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
        if (++i == ids.size())
            i = 0;
    }
}

// The same with the item's own length, as a read must copy: the length varies from
// item to item, so the copy's size is not known in advance.
void memcpy_length_read(benchmark::State &state)
{
    const started_store store;
    std::vector<uint8_t> pool(scfg_values_mem.bytes, scfg_values_mem.bytes + scfg_pool_size);
    std::vector<uint32_t> offsets, lengths;
    for (const cfg_item &item : ax_cfg_id) {
        offsets.push_back(static_cast<uint32_t>(item.value - scfg_values_mem.bytes));
        lengths.push_back(item.length);
    }
    const std::vector<uint32_t> &ids = spread_ids();
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    uint32_t room = sizeof(buf);
    benchmark::DoNotOptimize(room);
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = SCFG_PARAM;
        const uint32_t id = ids[i];
        if (id < scfg_item_count && room >= lengths[id]) {
            std::memcpy(buf, pool.data() + offsets[id], lengths[id]);
            status = SCFG_OK;
        }
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == ids.size())
            i = 0;
    }
}

// The same floor behind a call that the compiler cannot inline, as every exported
// operation is called from another module.
struct copy_floor {
    const uint8_t *pool;
    const uint32_t *offsets;
};

[[gnu::noinline]] uint32_t copy64_call(const copy_floor &floor, uint32_t id, uint32_t room,
                                       uint8_t *buf)
{
    if (id >= scfg_item_count || room < SCFG_MAX_ITEM_LEN)
        return SCFG_PARAM;
    std::memcpy(buf, floor.pool + floor.offsets[id], SCFG_MAX_ITEM_LEN);
    return SCFG_OK;
}

// The item's own length behind such a call: the floor of a TLV get.
struct length_floor {
    const uint8_t *pool;
    const uint32_t *offsets;
    const uint32_t *lengths;
};

[[gnu::noinline]] uint32_t copy_length_call(const length_floor &floor, uint32_t id, uint8_t *buf)
{
    if (id >= scfg_item_count)
        return SCFG_PARAM;
    std::memcpy(buf, floor.pool + floor.offsets[id], floor.lengths[id]);
    return SCFG_OK;
}

void memcpy_length_call_read(benchmark::State &state)
{
    std::vector<uint8_t> pool(scfg_pool_size);
    std::vector<uint32_t> offsets, lengths;
    uint32_t at = 0;
    for (const cfg_item &item : ax_cfg_id) {
        offsets.push_back(at);
        lengths.push_back(item.length);
        at += item.length;
    }
    const length_floor floor{pool.data(), offsets.data(), lengths.data()};
    const std::vector<uint32_t> &ids = spread_ids();
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = copy_length_call(floor, ids[i], buf);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == ids.size())
            i = 0;
    }
}

void memcpy64_call_read(benchmark::State &state)
{
    std::vector<uint8_t> pool(scfg_pool_size + SCFG_MAX_ITEM_LEN);
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const cfg_item &item : ax_cfg_id) {
        offsets.push_back(at);
        at += item.length;
    }
    const copy_floor floor{pool.data(), offsets.data()};
    const std::vector<uint32_t> &ids = spread_ids();
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    size_t i = 0;
    for (auto _ : state) {
        uint32_t status = copy64_call(floor, ids[i], sizeof(buf), buf);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
        if (++i == ids.size())
            i = 0;
    }
}

// The parts of a read, to tell where its time goes: key resolution alone, and the
// indivisible copy of the value alone.
void lookup_only(benchmark::State &state, key_form form)
{
    const key_list list(form);
    size_t i = 0;
    for (auto _ : state) {
        const cfg_item *item = lookup_config_item_by_id(list.keys[i]);
        benchmark::DoNotOptimize(item);
        if (++i == list.keys.size())
            i = 0;
    }
}

void snapshot_only(benchmark::State &state)
{
    const started_store store;
    const std::vector<uint32_t> &ids = spread_ids();
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    size_t i = 0;
    for (auto _ : state) {
        scfg_value_snapshot(&ax_cfg_id[ids[i]], buf);
        benchmark::ClobberMemory();
        if (++i == ids.size())
            i = 0;
    }
}

// Name comparisons of one look-up: at most one, with the record of the one slot the
// index leads the name to, and none when that slot holds a name of another length.
figure_row comparison_figure(const collecting_reporter &)
{
    // Every name, and near misses around each: a letter more, a letter less, the
    // last letter changed; and keys before the first and after the last name.
    std::vector<std::string> keys = {"", "A", "AAAA", "ZZZZ", "~", "\x7f", "\xff"};
    for (const cfg_item &item : ax_cfg_id) {
        const std::string name = item.name;
        keys.push_back(name);
        keys.push_back(name + "_");
        keys.push_back(name.substr(0, name.size() - 1));
        std::string changed = name;
        ++changed.back();
        keys.push_back(changed);
    }
    unsigned most = 0;
    unsigned long total = 0;
    for (const std::string &key : keys) {
        unsigned n = 0;
        if (key.size() >= name_index::min_length && key.size() <= name_index::max_length) {
            const uint16_t slot =
                name_index::probe(scfg_name_index, key.c_str(), static_cast<uint32_t>(key.size()));
            n = slot >> name_index::id_bits == key.size();
        }
        most = std::max(most, n);
        total += n;
    }
    char value[128];
    std::snprintf(value, sizeof(value), "at most %u, mean %.2f over %zu keys (581 names + misses)",
                  most, static_cast<double>(total) / keys.size(), keys.size());
    return {"name comparisons per look-up", value, "<= 1", most <= 1};
}

} // namespace

void add_read_suite(table_rows &rows)
{
    benchmark::RegisterBenchmark("read/name", read_by, key_form::bare);
    benchmark::RegisterBenchmark("read/cfg_id_name", read_by, key_form::prefixed);
    benchmark::RegisterBenchmark("read/number", read_by, key_form::number);
    benchmark::RegisterBenchmark("read/tlv_get", tlv_get);
    benchmark::RegisterBenchmark("base/hash_map_read", map_read<std::string>);
    benchmark::RegisterBenchmark("base/hash_map_find", map_find<std::string>);
    benchmark::RegisterBenchmark("base/view_map_read", map_read<std::string_view>);
    benchmark::RegisterBenchmark("base/view_map_find", map_find<std::string_view>);
    benchmark::RegisterBenchmark("base/open_table_read", open_table_read);
    benchmark::RegisterBenchmark("base/open_table_find", open_table_find);
    benchmark::RegisterBenchmark("base/linear_scan_read", linear_scan_read);
    benchmark::RegisterBenchmark("base/memcpy64", memcpy64_read);
    benchmark::RegisterBenchmark("base/memcpy64_call", memcpy64_call_read);
    benchmark::RegisterBenchmark("base/memcpy_item_length", memcpy_length_read);
    benchmark::RegisterBenchmark("base/memcpy_item_length_call", memcpy_length_call_read);

    benchmark::RegisterBenchmark("detail/lookup_name", lookup_only, key_form::bare);
    benchmark::RegisterBenchmark("detail/lookup_cfg_id_name", lookup_only, key_form::prefixed);
    benchmark::RegisterBenchmark("detail/lookup_number", lookup_only, key_form::number);
    benchmark::RegisterBenchmark("detail/value_snapshot", snapshot_only);

    rows.figures.push_back(comparison_figure);
    // Each target, then the figures that tell where a read's time goes.
    auto &r = rows.ratios;
    // The targets are against the strongest baseline, the open-addressing table with
    // the names' hashes computed in advance; the two maps are stated beside it.
    r.push_back({"read by bare name vs open table", "read/name", "base/open_table_read", 0.5,
                 "<= 0.5"});
    r.push_back({"  read by bare name vs string_view map", "read/name", "base/view_map_read", 0,
                 ""});
    r.push_back({"  read by bare name vs std::string map", "read/name", "base/hash_map_read", 0,
                 ""});
    r.push_back({"read by CFG_ID_ name vs open table", "read/cfg_id_name", "base/open_table_read",
                 0.6, "<= 0.6"});
    r.push_back({"name resolution alone vs open-table find", "detail/lookup_name",
                 "base/open_table_find", 0.6, "<= 0.6"});
    r.push_back({"  name resolution alone vs string_view-map find", "detail/lookup_name",
                 "base/view_map_find", 0, ""});
    r.push_back({"  CFG_ID_ name resolution vs open-table find", "detail/lookup_cfg_id_name",
                 "base/open_table_find", 0, ""});
    r.push_back({"read by number vs open table", "read/number", "base/open_table_read", 0.5,
                 "<= 0.5"});
    r.push_back(
        {"  read by number vs memcpy behind a call", "read/number", "base/memcpy64_call", 0, ""});
    r.push_back(
        {"  number resolution alone vs memcpy", "detail/lookup_number", "base/memcpy64", 0, ""});
    r.push_back({"TLV get vs item-length copy behind a call", "read/tlv_get",
                 "base/memcpy_item_length_call", 1.2, "<= 1.2"});
    r.push_back(
        {"  TLV get vs 64-byte memcpy behind a call", "read/tlv_get", "base/memcpy64_call", 0, ""});
    r.push_back({"  TLV get vs memcpy of the item's length", "read/tlv_get",
                 "base/memcpy_item_length", 0, ""});
    r.push_back(
        {"  value snapshot alone vs memcpy", "detail/value_snapshot", "base/memcpy64", 0, ""});
    r.push_back({"read by bare name vs linear scan", "read/name", "base/linear_scan_read", 0, ""});
    r.push_back({"linear scan vs hash map", "base/linear_scan_read", "base/hash_map_read", 0, ""});
}

} // namespace bench
