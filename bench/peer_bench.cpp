// SPDX-License-Identifier: GPL-2.0-only
// The store beside the U-Boot environment library (libubootenv) that board firmware
// uses for the same job: its environment holds the same 581 values as text.  Its
// load and one get against our start-up and one read; its set and store against
// our write.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/flush_switch.h"
#include "bench/suites.h"
#include "core/codec/codec.h"
#include "host/module_state.h"
#include "core/registry/cfg_item.h"
#include "vuzarad/scfg.h"

#if VUZARAD_BENCH_PEER
extern "C" {
#include <libuboot.h>
}
#endif

namespace bench {
namespace {

// The item both sides read and write.
constexpr const char peer_key[] = "MAC_ADDRESS";
// The two addresses differ in the last byte, so alternating between them makes each write change
// the value. mac_texts holds the same pair in the text form the peer takes.
const uint8_t mac_values[2][6] = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
                                  {0x00, 0x11, 0x22, 0x33, 0x44, 0x66}};
const char *const mac_texts[2] = {"00:11:22:33:44:55", "00:11:22:33:44:66"};

// Our side: the store on its own copy of the complete file.
void our_startup_and_read(benchmark::State &state)
{
    // Written before the loop, so making the file is not timed.
    const std::string path = put_file("peer-ours.txt", complete_file());
    uint8_t buf[SCFG_MAX_ITEM_LEN];
    unsigned failed = 0;
    for (auto _ : state) {
        start_store(path);
        // Adds 1 for each failed read. The failure is reported after the loop, which keeps the
        // reporting out of the timing.
        failed += scfg_read(0, peer_key, sizeof(buf), buf) != SCFG_OK;
        // Makes the compiler treat memory as read here, so what was stored in buf cannot be
        // optimised away.
        benchmark::ClobberMemory();
        // Shutdown is inside the timed loop, as the release of the peer's context is in
        // peer_load_and_get.
        stop_store();
    }
    if (failed)
        state.SkipWithError("scfg_read failed");
}

// The store is started once and only the writes are timed. `before` is taken after start-up, so
// flushes made there are not counted.
void our_write(benchmark::State &state)
{
    const std::string path = put_file("peer-ours-write.txt", complete_file());
    start_store(path);
    const unsigned long before = flush_calls();
    unsigned i = 0, failed = 0;
    for (auto _ : state)
        failed += scfg_write(0, peer_key, 6, mac_values[i++ & 1]) != SCFG_OK;
    count_flushes(state, before);
    stop_store();
    if (failed)
        state.SkipWithError("scfg_write failed");
}

#if VUZARAD_BENCH_PEER

// Every item's default as text, by its name: what the environment holds.
std::vector<std::pair<std::string, std::string>> item_texts()
{
    // Needs the module state to itself, like complete_file: it must run while no store is started.
    host_module::unload_state();
    scfg_bind_values();
    std::vector<std::pair<std::string, std::string>> texts;
    for (const cfg_item &item : ax_cfg_id) {
        char text[scfg_scratch_size];
        // Unlike the device-tree form, arrays keep their braces here and empty texts stay in the
        // list.
        texts.emplace_back(item.name, cfg_item_sprintf(text, sizeof(text), &item));
    }
    host_module::unload_state();
    return texts;
}

// A context of the library, released with it.
class peer_context {
public:
    explicit peer_context(const std::string &config)
    {
        if (libuboot_initialize(&ctx_, nullptr) < 0) {
            // A null context tells the destructor that there is nothing to release.
            ctx_ = nullptr;
            status_ = -1;
            return;
        }
        status_ = libuboot_read_config(ctx_, config.c_str());
        if (status_ == 0) {
            status_ = libuboot_open(ctx_);
            // Set whatever libuboot_open returned, since make_environment has to fill a context
            // whose open found no valid environment. Callers that need valid contents must test
            // status(), not opened().
            opened_ = true;
        }
    }
    // A copy would close and release the same context twice.
    peer_context(const peer_context &) = delete;
    peer_context &operator=(const peer_context &) = delete;
    ~peer_context()
    {
        // The environment is closed before the context that holds it is released.
        if (opened_)
            libuboot_close(ctx_);
        if (ctx_)
            libuboot_exit(ctx_);
    }
    uboot_ctx *get() const { return ctx_; }
    // 0, or what the configuration or the open gave (an invalid environment gives
    // -ENODATA, and the context then holds an empty environment).
    int status() const { return status_; }
    bool opened() const { return opened_; }

private:
    uboot_ctx *ctx_ = nullptr;
    int status_ = 0;
    bool opened_ = false;
};

// An environment device (or two, for the redundant form) sized for the values, with
// its fw_env.config; the library itself writes the 581 values into it.
struct peer_environment {
    std::string config;
    std::string error; // why the peer cannot be driven; empty when it can
    size_t size = 0;
};

// Works in steps: size the device, write it blank, write the configuration, let the library fill
// it, then open it again and compare every value. A library failure is put in `error` instead of
// thrown, so the benchmarks can skip with the reason.
peer_environment make_environment(const std::string &name, bool redundant)
{
    peer_environment env;
    const auto texts = item_texts();
    size_t needed = 4 + 1 + (redundant ? 1 : 0); // CRC, final NUL, flag byte
    // Each entry is stored as key=value with a NUL, hence the two extra bytes: an 11-letter key
    // with a 17-letter value takes 30.
    for (const auto &[key, value] : texts)
        needed += key.size() + 1 + value.size() + 1;
    // Rounds up to a multiple of 4096: 5000 becomes 8192, while 4096 stays as it is.
    env.size = (needed + 4095) / 4096 * 4096;

    char size_text[32];
    std::snprintf(size_text, sizeof(size_text), "0x%zx", env.size);
    std::string config;
    // One configuration line per device: path, offset, size. A second line is what makes the
    // environment redundant. A size of 8192 is written as 0x2000.
    for (int copy = 0; copy < (redundant ? 2 : 1); ++copy) {
        const std::string device =
            put_file(name + "-" + std::to_string(copy) + ".env", std::string(env.size, '\0'));
        config += device + " 0x0 " + size_text + "\n";
    }
    env.config = put_file(name + ".config", config);

    {
        // The blank devices hold no valid environment: the open says so and leaves
        // an empty one to fill.
        const peer_context ctx(env.config);
        if (!ctx.opened()) {
            env.error = "libuboot_read_config/open failed: " + std::to_string(ctx.status());
            return env;
        }
        for (const auto &[key, value] : texts) {
            if (libuboot_set_env(ctx.get(), key.c_str(), value.c_str()) != 0) {
                env.error = "libuboot_set_env refused " + key;
                return env;
            }
        }
        if (libuboot_env_store(ctx.get()) != 0) {
            env.error = "libuboot_env_store failed";
            return env;
        }
    }
    // The first context has gone out of scope, so this one loads from the devices and shows what
    // was really stored.
    const peer_context check(env.config);
    if (check.status() != 0) {
        env.error = "the stored environment does not open: " + std::to_string(check.status());
        return env;
    }
    for (const auto &[key, value] : texts) {
        // The library hands over an allocated copy, or null for an unknown key. It is compared
        // before it is freed, and null counts as lost.
        char *got = libuboot_get_env(check.get(), key.c_str());
        const bool same = got && value == got;
        std::free(got);
        if (!same) {
            env.error = "the stored environment lost " + key;
            return env;
        }
    }
    return env;
}

// Made on first use, before the caller's timed loop, and shared by the load and the store
// benchmark.
const peer_environment &single_environment()
{
    static const peer_environment env = make_environment("peer", false);
    return env;
}

const peer_environment &redundant_environment()
{
    static const peer_environment env = make_environment("peer-redundant", true);
    return env;
}

void peer_load_and_get(benchmark::State &state)
{
    const peer_environment &env = single_environment();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    unsigned failed = 0;
    for (auto _ : state) {
        // A new context each time, so every iteration loads the whole environment again and its
        // release is timed too.
        const peer_context ctx(env.config);
        char *value = libuboot_get_env(ctx.get(), peer_key);
        // Only the presence of a value is tested: peer_set_and_store changes this key in the same
        // environment, so either address may be found.
        failed += ctx.status() != 0 || !value;
        std::free(value);
    }
    state.counters["env_bytes"] = static_cast<double>(env.size);
    if (failed)
        state.SkipWithError("the load or the get failed");
}

void peer_set_and_store(benchmark::State &state, bool redundant)
{
    const peer_environment &env = redundant ? redundant_environment() : single_environment();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    const peer_context ctx(env.config);
    if (ctx.status() != 0) {
        state.SkipWithError("the environment does not open");
        return;
    }
    const unsigned long before = flush_calls();
    unsigned i = 0, failed = 0;
    for (auto _ : state) {
        // The set changes the copy in memory and the store writes it out; together they stand
        // against one scfg_write.
        failed += libuboot_set_env(ctx.get(), peer_key, mac_texts[i++ & 1]) != 0;
        failed += libuboot_env_store(ctx.get()) != 0;
    }
    count_flushes(state, before);
    if (failed)
        state.SkipWithError("the set or the store failed");
}

#else

// Registered under the peer's names, so the ratio table prints this reason instead of "not run".
void peer_missing(benchmark::State &state)
{
    state.SkipWithError("built without libubootenv (Debian libubootenv-dev)");
}

#endif

} // namespace

// The rows find their benchmarks by name, so a name changed here must change in the ratios and
// figures below as well.
void add_peer_suite(table_rows &rows)
{
    const auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("peer/ours_startup_read", our_startup_and_read)->Unit(us);
    benchmark::RegisterBenchmark("peer/ours_write", our_write)->Unit(us);
#if VUZARAD_BENCH_PEER
    benchmark::RegisterBenchmark("peer/ubootenv_load_get", peer_load_and_get)->Unit(us);
    benchmark::RegisterBenchmark("peer/ubootenv_set_store", peer_set_and_store, false)->Unit(us);
    benchmark::RegisterBenchmark("peer/ubootenv_set_store_redundant", peer_set_and_store, true)
        ->Unit(us);
#else
    for (const char *name :
         {"peer/ubootenv_load_get", "peer/ubootenv_set_store", "peer/ubootenv_set_store_redundant"})
        benchmark::RegisterBenchmark(name, peer_missing);
#endif

    // Limit 0 with an empty target: the ratio is printed but cannot miss. It still counts as
    // missed when either side was not measured.
    rows.ratios.push_back({"ours start-up + read vs peer load + get", "peer/ours_startup_read",
                           "peer/ubootenv_load_get", 0, ""});
    rows.ratios.push_back(
        {"ours write vs peer set + store", "peer/ours_write", "peer/ubootenv_set_store", 0, ""});
    rows.ratios.push_back({"ours write vs peer set + store (redundant)", "peer/ours_write",
                           "peer/ubootenv_set_store_redundant", 0, ""});
    // Called by main after the benchmarks have run, when the counters exist.
    rows.figures.push_back([](const collecting_reporter &results) {
        const std::optional<double> ours = results.counter("peer/ours_write", "flushes");
        const std::optional<double> peer = results.counter("peer/ubootenv_set_store", "flushes");
        char value[96] = "not measured";
        if (ours && peer)
            std::snprintf(value, sizeof(value), "ours %.2f, peer %.2f", *ours, *peer);
        // An empty target and met = true make this a stated figure, which adds nothing to the
        // missed count.
        return figure_row{"flushes per write / per set + store", value, "", true};
    });
}

} // namespace bench
