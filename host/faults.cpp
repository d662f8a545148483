// SPDX-License-Identifier: GPL-2.0-only
#include "host/faults.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "core/seam/kernel_api.h"
#include "host/fault_points.h"

namespace host_faults {
namespace {

// Counts the platform's calls by kind and decides for each whether it proceeds, fails or comes up
// short. The arming functions turn "the n-th from now" into an absolute number by adding n to a
// running counter, and keep it in `armed`; enter() raises the counter and looks for that number.
// Counters are atomic, while what is armed changes under state_mutex. A write passes enter() first
// and allow_write() second, and the cut made there sets power_off, which later enter() calls obey.
// Value copies and stores have counters and flags of their own, outside enter().
constexpr size_t kind_count = static_cast<size_t>(call::same) + 1;

// Stays below kind_count only while call::same is the last enumerator; a kind added after it would
// index past the arrays.
size_t index_of(call c)
{
    return static_cast<size_t>(c);
}

// The operations that a power loss stops.
bool needs_power(call c)
{
    switch (c) {
    case call::open:
    case call::write:
    case call::sync:
    case call::close:
    case call::rename:
    case call::sync_dir:
    case call::unlink:
    case call::resolve:
    case call::set_owner:
    case call::lock:
    case call::same: return true;
    // Reads, ax_file_stat, allocations and mutex creation still work after the cut unless armed on
    // their own.
    default: return false;
    }
}

// An action due at a call number.
struct due_action {
    unsigned number;
    std::function<void()> action;
};

// Armed faults, under state_mutex.  Call numbers are absolute: the count of calls
// of that kind since the last reset that the failing call will have.
struct armed_faults {
    std::vector<unsigned> fail_at[kind_count];
    bool fail_every[kind_count] = {};
    std::vector<unsigned> short_at;
    // Kept apart from bytes_to_cut because 0 bytes is a valid cut: the next non-empty write then
    // writes nothing.
    bool cut_pending = false;
    uint64_t bytes_to_cut = 0;
    bool power_off = false;
    std::vector<due_action> before[kind_count];
    std::vector<due_action> before_steps;
    std::vector<due_action> in_read_copy;
    std::vector<due_action> in_store;
};

std::atomic<unsigned> call_counts[kind_count];
std::atomic<unsigned> step_count{0};
std::atomic<bool> unprotected_links{false};
std::atomic<unsigned> read_copies{0};
std::atomic<unsigned> stores{0};
std::atomic<unsigned> read_waits{0};
std::atomic<unsigned long> blocks_made{0};
std::atomic<long> blocks_live{0};

// Set while anything is armed, so that unfaulted calls take no lock.
std::atomic<bool> anything_armed{false};
std::mutex state_mutex;
armed_faults armed;

// Removes `number` from `numbers`; whether it was there.
bool take(std::vector<unsigned> &numbers, unsigned number)
{
    const auto found = std::find(numbers.begin(), numbers.end(), number);
    if (found == numbers.end())
        return false;
    // Erases one entry. A duplicate of the number stays until reset(), but the counter has moved
    // past it.
    numbers.erase(found);
    return true;
}

// Takes the action due at `number` out of `actions`, under state_mutex.
std::function<void()> take_due(std::vector<due_action> &actions, unsigned number)
{
    for (auto it = actions.begin(); it != actions.end(); ++it)
        if (it->number == number) {
            // Moved out before the erase, which destroys the element and invalidates the iterator.
            std::function<void()> action = std::move(it->action);
            actions.erase(it);
            return action;
        }
    return {};
}

// Runs the action due at `number`, if any, without the lock: it may make calls of
// its own.
void run_due(std::vector<due_action> &actions, unsigned number)
{
    // Declared outside the locked block so that it outlives the lock. The mutex is not recursive:
    // an action that armed a fault while it was held would deadlock.
    std::function<void()> action;
    {
        const std::lock_guard<std::mutex> hold(state_mutex);
        action = take_due(actions, number);
    }
    if (action)
        action();
}

} // namespace

void fail_nth(call c, unsigned n)
{
    if (n == 0)
        return;
    const std::lock_guard<std::mutex> hold(state_mutex);
    // With 3 opens counted, n = 2 stores 5, the number enter() gives the second open from now.
    armed.fail_at[index_of(c)].push_back(call_counts[index_of(c)].load() + n);
    anything_armed = true;
}

void fail_all(call c)
{
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed.fail_every[index_of(c)] = true;
    anything_armed = true;
}

void short_read(unsigned n)
{
    if (n == 0)
        return;
    const std::lock_guard<std::mutex> hold(state_mutex);
    // Shares the read counter with fail_nth(call::read, n); where both name one read, enter() lets
    // the failure win.
    armed.short_at.push_back(call_counts[index_of(call::read)].load() + n);
    anything_armed = true;
}

void power_cut_after(uint64_t bytes)
{
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed.cut_pending = true;
    armed.bytes_to_cut = bytes;
    anything_armed = true;
}

void before_nth(call c, unsigned n, std::function<void()> action)
{
    if (n == 0)
        return;
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed.before[index_of(c)].push_back({call_counts[index_of(c)].load() + n, std::move(action)});
    anything_armed = true;
}

void before_step(unsigned n, std::function<void()> action)
{
    if (n == 0)
        return;
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed.before_steps.push_back({step_count.load() + n, std::move(action)});
    anything_armed = true;
}

unsigned steps()
{
    return step_count.load();
}

void hard_links_unprotected(bool on)
{
    // Leaves anything_armed alone, since this flag is read directly and not through enter().
    unprotected_links = on;
}

bool hard_links_said_unprotected()
{
    return unprotected_links.load();
}

void during_nth_read_copy(unsigned n, std::function<void()> action)
{
    if (n == 0)
        return;
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed.in_read_copy.push_back({read_copies.load() + n, std::move(action)});
    __atomic_store_n(&scfg_read_copy_hook_armed, 1, __ATOMIC_RELAXED);
}

void during_nth_store(unsigned n, std::function<void()> action)
{
    if (n == 0)
        return;
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed.in_store.push_back({stores.load() + n, std::move(action)});
    store_hook_armed.store(true);
}

unsigned reads_waited()
{
    return read_waits.load();
}

void reset()
{
    const std::lock_guard<std::mutex> hold(state_mutex);
    armed = armed_faults{};
    anything_armed = false;
    __atomic_store_n(&scfg_read_copy_hook_armed, 0, __ATOMIC_RELAXED);
    store_hook_armed.store(false);
    stores = 0;
    read_waits = 0;
    for (std::atomic<unsigned> &count : call_counts)
        count = 0;
    step_count = 0;
    unprotected_links = false;
    read_copies = 0;
    // blocks_live is left out: blocks taken before a reset are still released after it, and would
    // drive a zeroed count below 0.
    blocks_made = 0;
}

unsigned calls(call c)
{
    return call_counts[index_of(c)].load();
}

unsigned long allocations()
{
    return blocks_made.load();
}

long live_allocations()
{
    return blocks_live.load();
}

outcome enter(call c)
{
    // Counted before the armed check, so calls() and later arming are right even when nothing was
    // armed.
    const unsigned number = call_counts[index_of(c)].fetch_add(1) + 1;
    const bool is_step = c != call::allocation && c != call::mutex_init;
    const unsigned step = is_step ? step_count.fetch_add(1) + 1 : 0;
    if (!anything_armed.load())
        return outcome::proceed;

    if (is_step)
        run_due(armed.before_steps, step);
    // Actions run before faults are looked up: a fail_all(c) made in one strikes this very call,
    // but fail_nth(c, 1) strikes the next, as this one is already counted.
    run_due(armed.before[index_of(c)], number);
    const std::lock_guard<std::mutex> hold(state_mutex);
    // Taken before the test below, whose short circuit would otherwise leave the entry unused.
    const bool fails_nth = take(armed.fail_at[index_of(c)], number);
    if ((armed.power_off && needs_power(c)) || armed.fail_every[index_of(c)] || fails_nth)
        return outcome::fail;
    if (c == call::read && take(armed.short_at, number))
        return outcome::shorten;
    return outcome::proceed;
}

write_allowance allow_write(uint32_t count)
{
    if (!anything_armed.load() || count == 0)
        return {count, false};

    const std::lock_guard<std::mutex> hold(state_mutex);
    if (!armed.cut_pending)
        return {count, false};
    // Strictly less, so a write that just reaches the cut is cut. With 10 bytes to go, a write of
    // 4 leaves 6; a write of 6 then gives {6, true}.
    if (count < armed.bytes_to_cut) {
        armed.bytes_to_cut -= count;
        return {count, false};
    }
    // Fits in 32 bits, as bytes_to_cut is at most `count` here.
    const auto bytes = static_cast<uint32_t>(armed.bytes_to_cut);
    armed.cut_pending = false;
    armed.power_off = true;
    return {bytes, true};
}

void note_allocated()
{
    ++blocks_made;
    ++blocks_live;
}

void note_released()
{
    --blocks_live;
}

void note_read_wait()
{
    ++read_waits;
}

void in_store()
{
    run_due(armed.in_store, ++stores);
}

std::atomic<bool> store_hook_armed{false};

} // namespace host_faults

// Counted only while an action is armed; copies are too frequent to count always.
extern "C" {
int scfg_read_copy_hook_armed = 0;

void scfg_read_copy_hook(void)
{
    using namespace host_faults;
    // The count stands still while the flag is clear, which does no harm: arming adds n to
    // whatever it has reached.
    run_due(armed.in_read_copy, ++read_copies);
}
}
