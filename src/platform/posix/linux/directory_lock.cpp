// SPDX-License-Identifier: MIT
// The lock on the directory, by flock on a descriptor opened for reading
// (an O_PATH descriptor cannot be locked). It is the local kernel's: it
// orders runs of this tool on this machine, not other programs and not runs
// on other clients of a served file system.
#include "platform/posix/linux/directory_lock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace merivast::sys::fallback {
namespace {

constexpr long poll_nanoseconds = 10'000'000; // 10 ms between tries

long monotonic_seconds()
{
    timespec now{};
    static_cast<void>(clock_gettime(CLOCK_MONOTONIC, &now));
    return static_cast<long>(now.tv_sec);
}

} // namespace

DirectoryLock lock_directory(int directory)
{
    // One second more than the bound, since the clock counts whole seconds.
    const long deadline = monotonic_seconds() + lock_wait_seconds + 1;
    const int held = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0)
        return {errno == EACCES, -1};
    for (;;) {
        if (flock(held, LOCK_EX | LOCK_NB) == 0)
            return {true, held};
        if (errno != EWOULDBLOCK || monotonic_seconds() >= deadline)
            break;
        const timespec pause{0, poll_nanoseconds};
        static_cast<void>(nanosleep(&pause, nullptr));
    }
    static_cast<void>(close(held));
    return {false, -1};
}

void unlock_directory(const DirectoryLock& lock)
{
    if (lock.held >= 0)
        static_cast<void>(close(lock.held));
}

} // namespace merivast::sys::fallback
