// SPDX-License-Identifier: GPL-2.0-only
#include "bench/flush_switch.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> flushing{true};
std::atomic<unsigned long> calls{0};
} // namespace

namespace bench {

void set_flush(bool on)
{
    flushing = on;
}

bool flush_is_on()
{
    return flushing;
}

unsigned long flush_calls()
{
    return calls;
}

// Take `before` after the setup, or its flushes count as well. 200 calls over 100 iterations give
// 2; the test avoids dividing by zero.
void count_flushes(benchmark::State &state, unsigned long before)
{
    if (state.iterations() > 0)
        state.counters["flushes"] =
            static_cast<double>(flush_calls() - before) / static_cast<double>(state.iterations());
}

} // namespace bench

extern "C" int fsync(int fd)
{
    ++calls;
    // Makes the system call directly, because calling fsync by name would come back here.
    return flushing ? static_cast<int>(syscall(SYS_fsync, fd)) : 0;
}

extern "C" int fdatasync(int fd)
{
    ++calls;
    return flushing ? static_cast<int>(syscall(SYS_fdatasync, fd)) : 0;
}
