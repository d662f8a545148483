// SPDX-License-Identifier: GPL-2.0-only
// Fault injection and allocation counters of the host platform, for tests.
//
// Every call of the kinds below counts, whether it succeeds or fails.  An armed
// fault makes a call fail the way the board's layer reports failure: an
// allocation gives none, a file operation gives -1 (a failed close still releases
// its handle, as close(2) does), a failed mutex creation gives -1 and stores no
// handle.  The state is shared by all threads.
#pragma once

#include <cstdint>
#include <functional>

namespace host_faults {

enum class call {
    allocation, // scfg_kmalloc, scfg_kstrdup, ax_malloc
    open,       // ax_file_open, ax_file_open_at, ax_file_create_temp_at
    read,       // ax_file_read
    write,      // ax_file_write
    sync,       // ax_file_sync
    close,      // ax_file_close
    rename,     // ax_file_rename_at
    sync_dir,   // ax_folder_sync
    unlink,     // ax_file_unlink_at, each removal of ax_file_remove_leftovers_at
    resolve,    // ax_folder_open
    owner,      // ax_file_stat
    set_owner,  // ax_file_set_owner
    mutex_init, // ax_mutex_init
    lock,       // ax_file_lock_at
    same,       // ax_file_same_at
};

// The n-th call of kind `c` from now (1-based) fails; n = 0 arms nothing.  Several
// calls of one kind can be armed.
void fail_nth(call c, unsigned n);

// Every call of kind `c` fails from now until reset().
void fail_all(call c);

// The n-th read from now (1-based) reads one byte less than it was asked for and
// gives that count; a read of 0 bytes so struck gives -1.
void short_read(unsigned n);

// A power loss during a rewrite: once `bytes` more bytes have been written in
// total, the power goes.  The write that reaches or crosses the cut writes the bytes
// up to it and gives -1 (with bytes = 0, the next write of at least one byte writes
// nothing); from then on every open, write, sync, close, rename, sync_dir,
// unlink, resolve, set_owner and lock fails until reset().  A write of 0 bytes never reaches a cut.
void power_cut_after(uint64_t bytes);

// Runs `action` once, in the calling thread and with no fault lock held, just before
// the n-th call of kind `c` from now (1-based); the call then goes on as armed.  A
// test can so change a file between two operations of a rewrite.
void before_nth(call c, unsigned n, std::function<void()> action);

// The steps of the file work: every call of the kinds above but allocation and
// mutex_init, in the order made.  Runs `action` once, as before_nth does, just
// before the n-th step from now (1-based), whatever its kind: a test can so make an
// attacker's move between any two steps of a write or a read.
void before_step(unsigned n, std::function<void()> action);
// Steps since the last reset().
unsigned steps();

// Makes the layer act as where the kernel does not protect hard links
// (fs.protected_hardlinks off), until reset() or a call with false.
void hard_links_unprotected(bool on);

// Runs `action` once in the n-th copy of an item's value that a read makes from now
// (1-based), after the copy and before the read checks that no store overlapped it.
// A store there makes that read retry.
void during_nth_read_copy(unsigned n, std::function<void()> action);

// Runs `action` once in the n-th store of an item's value from now (1-based), after
// the store has begun and before it copies, in the storing thread: a read that
// begins then waits until the store has ended.
void during_nth_store(unsigned n, std::function<void()> action);

// Reads that began while a store was in progress and waited for it to end, since
// the last reset().
unsigned reads_waited();

// Clears every armed fault, the power cut and every counter except
// live_allocations().
void reset();

// Calls of kind `c` since the last reset(), failed ones included.
unsigned calls(call c);

// Blocks obtained from scfg_kmalloc, scfg_kstrdup and ax_malloc since the last
// reset() (failed attempts excluded).
unsigned long allocations();

// Those blocks not yet released with kfree or ax_free, over the whole run.  The
// platform's own bookkeeping (a mutex of ax_mutex_init, the device tree, the log)
// is not counted, so this measures the store's buffers alone.
long live_allocations();

} // namespace host_faults
