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

} // namespace bench

extern "C" int fsync(int fd)
{
    ++calls;
    return flushing ? static_cast<int>(syscall(SYS_fsync, fd)) : 0;
}

extern "C" int fdatasync(int fd)
{
    ++calls;
    return flushing ? static_cast<int>(syscall(SYS_fdatasync, fd)) : 0;
}
