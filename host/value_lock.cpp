// SPDX-License-Identifier: GPL-2.0-only
// The host's writer lock of item values: a spinlock.  There are no interrupts to
// hold off, so the state is unused.
#include "core/seam/kernel_api.h"

#include <atomic>
#include <thread>

namespace {
constinit std::atomic_flag writer_lock = ATOMIC_FLAG_INIT;
}

unsigned long scfg_value_lock(void)
{
    while (writer_lock.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    return 0;
}

void scfg_value_unlock(unsigned long)
{
    writer_lock.clear(std::memory_order_release);
}
