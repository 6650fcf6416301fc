// SPDX-License-Identifier: MIT
// The raw system calls of the fallback.
#include "platform/posix/linux/kernel.h"

#include <algorithm>
#include <climits>
#include <sys/syscall.h>
#include <unistd.h>

namespace merivast::sys::fallback {

long kernel_statx(int directory, const char* name, int flags, unsigned wanted, KernelStatx* status)
{
    return syscall(SYS_statx, directory, name, flags, wanted, status);
}

long kernel_getdents(int held, char* entries, std::size_t size)
{
    return syscall(SYS_getdents64, held, entries, size);
}

namespace {

bool set_signal_mask(const KernelSignalSet& mask, KernelSignalSet* saved)
{
    return syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, saved, sizeof mask) == 0;
}

} // namespace

bool SignalHold::hold()
{
    if (held_)
        return true;
    KernelSignalSet all{};
    std::fill_n(all.bits, sizeof all.bits, UCHAR_MAX);
    held_ = set_signal_mask(all, &saved_);
    return held_;
}

void SignalHold::release()
{
    if (held_)
        static_cast<void>(set_signal_mask(saved_, nullptr));
    held_ = false;
}

} // namespace merivast::sys::fallback
