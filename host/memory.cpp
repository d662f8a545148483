// SPDX-License-Identifier: GPL-2.0-only
// Kernel and layer memory over malloc.  The three allocations and the two releases
// are interchangeable, as on the board, and each counts in the allocation counters.
#include <cstdlib>
#include <cstring>

#include "host/fault_points.h"
#include "core/seam/kernel_api.h"

namespace {

void *allocate(size_t size)
{
    if (host_faults::enter(host_faults::call::allocation) == host_faults::outcome::fail)
        return nullptr;
    // A block of 0 bytes is still a block (the kernel's is a special non-null
    // pointer): none always means failure.
    void *block = std::malloc(size ? size : 1);
    if (block)
        host_faults::note_allocated();
    return block;
}

void release(const void *block)
{
    if (!block)
        return;
    host_faults::note_released();
    std::free(const_cast<void *>(block));
}

} // namespace

void *scfg_kmalloc(size_t size)
{
    return allocate(size);
}

char *scfg_kstrdup(const char *s)
{
    if (!s)
        return nullptr;
    const size_t size = std::strlen(s) + 1;
    auto *copy = static_cast<char *>(allocate(size));
    if (copy)
        std::memcpy(copy, s, size);
    return copy;
}

void kfree(const void *block)
{
    release(block);
}

void *ax_malloc(uint32_t size)
{
    return allocate(size);
}

void ax_free(void *block)
{
    release(block);
}
