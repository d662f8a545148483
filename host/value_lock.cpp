// SPDX-License-Identifier: GPL-2.0-only
// The host's indivisible value copies: a sequence counter, odd while a store is in
// progress, and a spinlock that keeps stores apart; the protocol of the kernel's
// seqlock_t.  The ordering is carried by the accesses themselves (the counter's
// and each byte's acquire loads and release stores), not by fences, so that
// ThreadSanitizer, which does not model fences, checks exactly this code.  On
// x86-64 these are plain moves.  Byte by byte: the pool is packed without
// alignment, and a read may overlap a store by design (it then copies again).
#include "core/seam/kernel_api.h"

#include <atomic>
#include <thread>

#include "host/fault_points.h"

namespace {

constinit std::atomic_flag store_lock = ATOMIC_FLAG_INIT;
constinit uint32_t sequence = 0; // only through __atomic builtins

// The counter once no store is in progress.
uint32_t sequence_between_stores()
{
    for (;;) {
        const uint32_t seen = __atomic_load_n(&sequence, __ATOMIC_ACQUIRE);
        if (!(seen & 1))
            return seen;
        host_faults::note_read_wait();
        std::this_thread::yield();
    }
}

// Four bytes a step out: most values are 4-byte words, and lengths vary from read
// to read, so fewer steps mean fewer mispredicted ends of the loop.  The walk is
// by pointers, not by a 32-bit index: on a 64-bit processor each byte of such an
// index's address would need its own extension and addition.
void copy_out(uint8_t *dst, const uint8_t *src, uint32_t length)
{
    const uint8_t *const end = src + length;
    for (; end - src >= 4; src += 4, dst += 4) {
        dst[0] = __atomic_load_n(&src[0], __ATOMIC_ACQUIRE);
        dst[1] = __atomic_load_n(&src[1], __ATOMIC_ACQUIRE);
        dst[2] = __atomic_load_n(&src[2], __ATOMIC_ACQUIRE);
        dst[3] = __atomic_load_n(&src[3], __ATOMIC_ACQUIRE);
    }
    for (; src != end; ++src, ++dst)
        *dst = __atomic_load_n(src, __ATOMIC_ACQUIRE);
}

} // namespace

void scfg_value_read(void *dst, const void *src, uint32_t length)
{
    auto *out = static_cast<uint8_t *>(dst);
    const auto *in = static_cast<const uint8_t *>(src);
    for (;;) {
        const uint32_t before = sequence_between_stores();
        copy_out(out, in, length);
        if (__atomic_load_n(&scfg_read_copy_hook_armed, __ATOMIC_RELAXED))
            scfg_read_copy_hook();
        if (__atomic_load_n(&sequence, __ATOMIC_RELAXED) == before)
            return;
    }
}

void scfg_value_write(void *dst, const void *src, uint32_t length)
{
    while (store_lock.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    __atomic_store_n(&sequence, sequence + 1, __ATOMIC_RELAXED);
    if (host_faults::store_hook_armed.load(std::memory_order_relaxed))
        host_faults::in_store();
    auto *out = static_cast<uint8_t *>(dst);
    const auto *in = static_cast<const uint8_t *>(src);
    for (uint32_t i = 0; i < length; ++i)
        __atomic_store_n(&out[i], in[i], __ATOMIC_RELEASE);
    __atomic_store_n(&sequence, sequence + 1, __ATOMIC_RELEASE);
    store_lock.clear(std::memory_order_release);
}
