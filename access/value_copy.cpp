#include "access/value_copy.h"

#include "platform/kernel_api.h"

namespace {

// Odd while a store is running.  One counter for the whole pool: stores are rare,
// and a read only retries when a store overlapped it.
constinit uint32_t store_sequence = 0;

// Byte-wise relaxed atomic accesses: the pool is packed without alignment, and a
// reader may overlap a store by design (it then discards what it read).
void copy_out(uint8_t *dst, const uint8_t *src, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        dst[i] = __atomic_load_n(&src[i], __ATOMIC_RELAXED);
}

void copy_in(uint8_t *dst, const uint8_t *src, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        __atomic_store_n(&dst[i], src[i], __ATOMIC_RELAXED);
}

} // namespace

void scfg_value_snapshot(const cfg_item *item, void *dst)
{
    auto out = static_cast<uint8_t *>(dst);
    for (;;) {
        uint32_t before = __atomic_load_n(&store_sequence, __ATOMIC_ACQUIRE);
        if (before & 1)
            continue;
        copy_out(out, item->value, item->length);
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        if (__atomic_load_n(&store_sequence, __ATOMIC_RELAXED) == before)
            return;
    }
}

void scfg_value_store(const cfg_item *item, const void *src)
{
    unsigned long state = scfg_value_lock();
    __atomic_store_n(&store_sequence, store_sequence + 1, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    copy_in(item->value, static_cast<const uint8_t *>(src), item->length);
    __atomic_store_n(&store_sequence, store_sequence + 1, __ATOMIC_RELEASE);
    scfg_value_unlock(state);
}
