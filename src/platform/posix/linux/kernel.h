// SPDX-License-Identifier: MIT
// The Linux kernel's own structures and flags that the fallback reads and
// passes, stated here because musl 1.2.3 lacks some of them, and the raw
// calls that take them.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_KERNEL_H
#define MERIVAST_PLATFORM_POSIX_LINUX_KERNEL_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <sys/ioctl.h>

namespace merivast::sys::fallback {

// The start of the kernel's struct statx (256 bytes in all), stated here
// because musl 1.2.3 has neither the structure nor a wrapper.
struct KernelStatx {
    std::uint32_t mask;
    std::uint32_t blksize;
    std::uint64_t attributes;
    std::uint32_t nlink;
    std::uint32_t uid;
    std::uint32_t gid;
    std::uint16_t mode;
    std::uint16_t spare;
    std::uint64_t ino;
    std::uint64_t size;
    std::uint64_t blocks;
    std::uint64_t attributes_mask;
    std::uint64_t times[8];
    std::uint32_t rdev_major;
    std::uint32_t rdev_minor;
    std::uint32_t dev_major;
    std::uint32_t dev_minor;
    std::uint64_t rest[14]; // room to grow
};
static_assert(sizeof(KernelStatx) == 256, "the kernel's struct statx");
constexpr unsigned statx_mode_and_uid = 0x2U | 0x8U; // STATX_MODE | STATX_UID
// Immutable and append-only: the same bits in statx's attributes and in
// FS_IOC_GETFLAGS's flags.
constexpr unsigned long no_removals = 0x10U | 0x20U;
constexpr unsigned long get_flags = _IOR('f', 1, long); // FS_IOC_GETFLAGS
constexpr int force_sync = 0x2000;                      // AT_STATX_FORCE_SYNC

// statx by the system call itself: -1 with errno on failure.
long kernel_statx(int directory, const char* name, int flags, unsigned wanted, KernelStatx* status);

// The start of each entry that getdents64 writes (struct linux_dirent64):
// its size, then the name, NUL-terminated.
struct KernelDirent {
    std::uint64_t ino;
    std::int64_t offset;
    std::uint16_t size;
    unsigned char type;
};
constexpr std::size_t dirent_name = offsetof(KernelDirent, type) + 1;

// getdents64 by the system call, whose entries are laid out alike under
// every C library: the bytes written, 0 at the end, -1 on failure.
long kernel_getdents(int directory, char* entries, std::size_t size);

// Every signal the kernel lets a process block, by the system call itself:
// the C library's sigprocmask keeps a few for its own use, which this
// single-threaded program does not need. The kernel takes a set of its own
// size, one bit per signal: 64 bits, 128 on MIPS. _NSIG, the C library's
// highest signal plus one, gives that size in whole bytes.
struct KernelSignalSet {
    unsigned char bits[_NSIG / 8];
};

// flock by the system call: -1 with errno on failure.
long kernel_flock(int descriptor, int operation);

// Sleeps `nanoseconds` (under a second) by clock_nanosleep on the monotonic
// clock. The kernel takes two longs on every architecture this builds for
// (32-bit ones: the old call, whose seconds are 32 bits).
void kernel_sleep(long nanoseconds);

// The file system type (f_type) of `directory`, or of the working directory
// where it is AT_FDCWD, by fstatfs or statfs (their 64-bit forms where the
// kernel has them); false with errno on failure.
bool kernel_file_system_type(int directory, unsigned long* type);

// Every catchable signal blocked (a SIGTERM, a Ctrl-C waits) from the first
// call that can make or move a name until the file has one name again (the
// old name's removal or the rename answered), or, where a removal of the
// reservation may follow the looks, to the end; let act again where that
// call was refused before anything was done. Outside, signals act: a
// daemon that never finishes a listing cannot keep the run from ending.
class SignalBlock {
public:
    // Blocks them; false where the mask cannot be set. Once blocked, true.
    bool block();
    // Lets them act again, as before block.
    void unblock();

private:
    KernelSignalSet saved_{};
    bool blocked_ = false;
};

} // namespace merivast::sys::fallback

#endif
