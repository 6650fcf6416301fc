// SPDX-License-Identifier: MIT
// The raw system calls of the fallback.
#include "platform/posix/linux/kernel.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace merivast::sys::fallback {

long kernel_statx(int directory, const char* name, int flags, unsigned wanted, KernelStatx* status)
{
    return syscall(SYS_statx, directory, name, flags, wanted, status);
}

long kernel_flock(int descriptor, int operation) { return syscall(SYS_flock, descriptor, operation); }

// The kernel's timespec: two longs, or on 32-bit systems built with a
// 64-bit time_t (musl), two 64-bit fields taken by the _time64 call.
void kernel_sleep(long nanoseconds)
{
#ifdef SYS_clock_nanosleep
    const long pause[2] = {0, nanoseconds};
    static_cast<void>(syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, 0, pause, nullptr));
#else
    const long long pause[2] = {0, nanoseconds};
    static_cast<void>(syscall(SYS_clock_nanosleep_time64, CLOCK_MONOTONIC, 0, pause, nullptr));
#endif
}

// Where the kernel has the statfs64 calls (32-bit machines, s390x), those:
// the old ones fail with EOVERFLOW where a count passes 32 bits (a disk of
// 16 TB, a large tmpfs, FUSE file systems that report vast sizes).
bool kernel_file_system_type(int directory, unsigned long* type)
{
#ifdef SYS_fstatfs64
    struct statfs64 status{}; // named by glibc and musl 1.2.3 under _GNU_SOURCE, which g++ sets
    const long answer = directory == AT_FDCWD ? syscall(SYS_statfs64, ".", sizeof status, &status)
                                              : syscall(SYS_fstatfs64, directory, sizeof status, &status);
#else
    struct statfs status{};
    const long answer =
        directory == AT_FDCWD ? syscall(SYS_statfs, ".", &status) : syscall(SYS_fstatfs, directory, &status);
#endif
    if (answer != 0)
        return false;
    // The magic numbers are 32 bits; a kernel may widen one with its sign.
    *type = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFUL;
    return true;
}

long kernel_getdents(int directory, char* entries, std::size_t size)
{
    return syscall(SYS_getdents64, directory, entries, size);
}

namespace {

bool set_signal_mask(const KernelSignalSet& mask, KernelSignalSet* saved)
{
    return syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, saved, sizeof mask) == 0;
}

} // namespace

bool SignalBlock::block()
{
    if (blocked_)
        return true;
    KernelSignalSet all{};
    std::fill_n(all.bits, sizeof all.bits, UCHAR_MAX);
    blocked_ = set_signal_mask(all, &saved_);
    return blocked_;
}

void SignalBlock::unblock()
{
    if (blocked_)
        static_cast<void>(set_signal_mask(saved_, nullptr));
    blocked_ = false;
}

} // namespace merivast::sys::fallback
