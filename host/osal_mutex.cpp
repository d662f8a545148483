// SPDX-License-Identifier: GPL-2.0-only
// Mutexes of the OS abstraction layer: an allocated pthread mutex of the normal
// kind, which its holder may keep while it sleeps.  A null handle, which a failed
// ax_mutex_init leaves, locks and releases nothing.  The mutex is the platform's
// own memory: it is not counted among the allocations of faults.h.
#include <cstdlib>
#include <pthread.h>

#include "host/fault_points.h"
#include "core/seam/kernel_api.h"

// The name and the flags are not used: a pthread mutex has neither.
int32_t ax_mutex_init(ax_mutex_t *mutex, const char *, uint32_t)
{
    if (host_faults::enter(host_faults::call::mutex_init) == host_faults::outcome::fail || !mutex)
        return -1;
    auto *m = static_cast<pthread_mutex_t *>(std::malloc(sizeof(pthread_mutex_t)));
    if (!m)
        return -1;
    if (pthread_mutex_init(m, nullptr) != 0) {
        std::free(m);
        return -1;
    }
    *mutex = m;
    return 0;
}

void ax_mutex_lock(ax_mutex_t mutex)
{
    if (mutex)
        pthread_mutex_lock(static_cast<pthread_mutex_t *>(mutex));
}

void ax_mutex_unlock(ax_mutex_t mutex)
{
    if (mutex)
        pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex));
}

void ax_mutex_destroy(ax_mutex_t mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy(static_cast<pthread_mutex_t *>(mutex));
    std::free(mutex);
}
