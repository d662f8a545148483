// SPDX-License-Identifier: GPL-2.0-only
#include "core/registry/value_copy.h"

#include "core/seam/kernel_api.h"

namespace {

// Odd while a store is running.  One counter for the whole pool: stores are rare,
// and a read only retries when a store overlapped it.
constinit uint32_t publish_sequence = 0;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCFG_NO_FENCES 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define SCFG_NO_FENCES 1
#endif

// ThreadSanitizer does not model fences: under it every byte access carries the
// ordering itself (acquire loads, release stores), which orders the same accesses
// at a higher price.
#ifdef SCFG_NO_FENCES
constexpr int byte_load_order = __ATOMIC_ACQUIRE;
constexpr int byte_store_order = __ATOMIC_RELEASE;
void fence_after_copy_out()
{
}
void fence_before_copy_in()
{
}
#else
constexpr int byte_load_order = __ATOMIC_RELAXED;
constexpr int byte_store_order = __ATOMIC_RELAXED;
void fence_after_copy_out()
{
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
}
void fence_before_copy_in()
{
    __atomic_thread_fence(__ATOMIC_RELEASE);
}
#endif

// Byte-wise atomic accesses: the pool is packed without alignment, and a reader may
// overlap a store by design (it then discards what it read).  Four bytes a step
// out: most values are 4-byte words, and lengths vary from read to read, so fewer
// steps mean fewer mispredicted ends of the loop.  The walk is by pointers, not by
// a 32-bit index: on a 64-bit processor each byte of such an index's address would
// need its own extension and addition, three times the instructions of the copy.
void copy_out(uint8_t *dst, const uint8_t *src, uint32_t length)
{
    const uint8_t *const end = src + length;
    for (; end - src >= 4; src += 4, dst += 4) {
        dst[0] = __atomic_load_n(&src[0], byte_load_order);
        dst[1] = __atomic_load_n(&src[1], byte_load_order);
        dst[2] = __atomic_load_n(&src[2], byte_load_order);
        dst[3] = __atomic_load_n(&src[3], byte_load_order);
    }
    for (; src != end; ++src, ++dst)
        *dst = __atomic_load_n(src, byte_load_order);
}

void copy_in(uint8_t *dst, const uint8_t *src, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        __atomic_store_n(&dst[i], src[i], byte_store_order);
}

} // namespace

void scfg_value_snapshot(const cfg_item *item, void *dst)
{
    auto out = static_cast<uint8_t *>(dst);
    for (;;) {
        uint32_t before = __atomic_load_n(&publish_sequence, __ATOMIC_ACQUIRE);
        if (before & 1)
            continue;
        copy_out(out, item->value, item->length);
        fence_after_copy_out();
#ifdef SCFG_HOST_READ_HOOK
        if (__atomic_load_n(&scfg_read_copy_hook_armed, __ATOMIC_RELAXED))
            scfg_read_copy_hook();
#endif
        if (__atomic_load_n(&publish_sequence, __ATOMIC_RELAXED) == before)
            return;
    }
}

void scfg_value_publish(const cfg_item *item, const void *src)
{
    unsigned long state = scfg_value_lock();
    __atomic_store_n(&publish_sequence, publish_sequence + 1, __ATOMIC_RELAXED);
    fence_before_copy_in();
    copy_in(item->value, static_cast<const uint8_t *>(src), item->length);
    __atomic_store_n(&publish_sequence, publish_sequence + 1, __ATOMIC_RELEASE);
    scfg_value_unlock(state);
}
