// SPDX-License-Identifier: MIT
// The lock on the directory, by flock on a descriptor opened for reading
// (an O_PATH descriptor cannot be locked). It is the local kernel's: it
// orders runs of this tool on this machine, not other programs and not runs
// on other clients of a served file system.
#include "platform/posix/linux/directory_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/linux/kernel.h"

namespace merivast::sys::fallback {
namespace {

// Tries every 10 ms, counted rather than timed: no clock call is linked in.
constexpr long poll_nanoseconds = 10'000'000;
constexpr long polls = lock_wait_seconds * (1'000'000'000 / poll_nanoseconds);

} // namespace

DirectoryLock lock_directory(int directory)
{
    const int locking = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (locking < 0)
        return {errno == EACCES, -1};
    for (long tried = 0;; ++tried) {
        if (kernel_flock(locking, LOCK_EX | LOCK_NB) == 0)
            return {true, locking};
        if (errno != EWOULDBLOCK || tried == polls)
            break;
        kernel_sleep(poll_nanoseconds);
    }
    static_cast<void>(close(locking));
    return {false, -1};
}

void unlock_directory(const DirectoryLock& lock)
{
    if (lock.descriptor >= 0)
        static_cast<void>(close(lock.descriptor));
}

} // namespace merivast::sys::fallback
