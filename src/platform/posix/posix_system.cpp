// SPDX-License-Identifier: MIT
// The services on Linux.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

// The kernel's flag; musl's headers do not define it.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1U << 0)
#endif

#include "command/driver.h"
#include "command/system.h"

namespace merivast::sys {
namespace {

constexpr std::size_t pieces_max = 8;

// The errors by which a file system says it does not take RENAME_NOREPLACE.
bool noreplace_unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The kernel's capget interface, version 3 (two 32-bit words of each set),
// stated here because musl's headers do not carry <linux/capability.h>.
struct CapabilityHeader {
    std::uint32_t version;
    int pid;
};
struct CapabilitySets {
    std::uint32_t effective;
    std::uint32_t permitted;
    std::uint32_t inheritable;
};
constexpr std::uint32_t capability_version_3 = 0x20080522;
constexpr unsigned cap_fowner = 3;

// Whether the caller holds CAP_FOWNER in its effective set, which lets it
// remove other users' names from a sticky directory.
bool may_override_sticky()
{
    CapabilityHeader header{capability_version_3, 0};
    CapabilitySets sets[2]{};
    if (syscall(SYS_capget, &header, sets) != 0)
        return false;
    return (sets[cap_fowner / 32].effective >> (cap_fowner % 32) & 1U) != 0;
}

// Whether the kernel would let the caller remove the name at `path`, whose
// file is `file`: in a sticky directory only the directory's owner, the
// file's owner or CAP_FOWNER may. The new link would be just as stuck, so
// the fallback asks first. A check that cannot be made counts as a no.
bool removable(const char* path, const struct stat& file)
{
    const char* slash = nullptr;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/')
            slash = c;
    }
    // The directory is the text up to the last '/', or "/" itself.
    char directory[PATH_MAX] = ".";
    if (slash != nullptr) {
        auto length = static_cast<std::size_t>(slash - path);
        if (length == 0)
            length = 1;
        if (length >= sizeof directory)
            return false; // the kernel would refuse a path this long anyway
        std::copy(path, path + length, directory);
        directory[length] = '\0';
    }
    struct stat parent{};
    if (fstatat(AT_FDCWD, directory, &parent, 0) != 0)
        return false;
    if ((parent.st_mode & S_ISVTX) == 0)
        return true;
    uid_t caller = geteuid();
    return file.st_uid == caller || parent.st_uid == caller || may_override_sticky();
}

// Whether the name at `path` now belongs to another file than `file`.
bool replaced(const char* path, const struct stat& file)
{
    struct stat now{};
    return fstatat(AT_FDCWD, path, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           (now.st_dev != file.st_dev || now.st_ino != file.st_ino);
}

// Every signal the kernel lets a process block, by the system call itself:
// the C library's sigprocmask keeps a few for its own use, which this
// single-threaded program does not need. The kernel takes a set of its own
// size, one bit per signal: 64 bits, 128 on MIPS. _NSIG, the C library's
// highest signal plus one, gives that size in whole bytes.
struct KernelSignalSet {
    unsigned char bits[_NSIG / 8];
};

bool set_signal_mask(const KernelSignalSet& mask, KernelSignalSet* saved)
{
    return syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, saved, sizeof mask) == 0;
}

// Takes the old name off once the link is made. Someone else may have moved
// another file onto it or removed it meanwhile: the linked file then has the
// new name only, and the old one is left alone.
bool remove_old_name(const char* from, const struct stat& file)
{
    if (replaced(from, file))
        return true;
    return unlink(from) == 0 || errno == ENOENT;
}

// A link never replaces an existing name either. The file must end with one
// of its two names: catchable signals wait until that is settled, and when
// the old name cannot be removed the new one goes again. Should that fail
// too, removing the old name is tried once more; only when all fail does
// the file keep both names, and the rename is reported as refused.
bool link_then_unlink(const char* from, const char* to)
{
    struct stat file{};
    if (fstatat(AT_FDCWD, from, &file, AT_SYMLINK_NOFOLLOW) != 0 || !removable(from, file))
        return false;
    KernelSignalSet all{};
    std::fill_n(all.bits, sizeof all.bits, UCHAR_MAX);
    KernelSignalSet saved{};
    if (!set_signal_mask(all, &saved))
        return false;
    bool renamed = false;
    if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) == 0) {
        if (remove_old_name(from, file))
            renamed = true;
        else if (unlink(to) != 0 && errno != ENOENT)
            // Not after ENOENT: the old name is then the only one left.
            renamed = unlink(from) == 0 || errno == ENOENT;
    }
    static_cast<void>(set_signal_mask(saved, nullptr));
    return renamed;
}

} // namespace

HostRules host_rules() { return {Charset::utf8, PathStyle::posix}; }

CalendarDate today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Only a clock past the C library's years fails here; that, like any
    // year past the 16-bit ones, reads as the last 16-bit year.
    if (localtime_r(&now, &local) == nullptr)
        return {INT16_MAX, 31, 12};
    long year = std::clamp<long>(static_cast<long>(local.tm_year) + 1900, INT16_MIN, INT16_MAX);
    return {static_cast<std::int16_t>(year), static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_mon + 1)};
}

bool open_directory(const Entry& /*entry*/) { return true; }

bool can_open(const Entry& entry)
{
    const char* path = entry.path;
    // Non-blocking so that a FIFO cannot hang the run; no controlling terminal.
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) >= 0;
}

bool rename_no_replace(const Entry& from_entry, const Entry& to_entry)
{
    const char* from = from_entry.path;
    const char* to = to_entry.path;
    // The system call itself: musl has no wrapper. A kernel before 3.15 says ENOSYS.
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!noreplace_unsupported(errno))
        return false;
    return link_then_unlink(from, to);
}

void write_out(const std::string_view* pieces, std::size_t count)
{
    iovec vectors[pieces_max];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count && used < pieces_max; ++i) {
        if (!pieces[i].empty())
            vectors[used++] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
    }
    // One writev per line; a short write goes on where it stopped.
    iovec* next = vectors;
    while (used > 0) {
        ssize_t written = writev(STDOUT_FILENO, next, static_cast<int>(used));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        auto left = static_cast<std::size_t>(written);
        while (used > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --used;
        }
        if (used > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
}

} // namespace merivast::sys

int main(int argc, char** argv)
{
    // A closed pipe or a file-size limit on standard output must not stop
    // the rename: the write fails instead, and output errors are ignored.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    static char new_path[PATH_MAX]; // the longest path the kernel takes, NUL included
    return merivast::run(argc, argv, {new_path, sizeof new_path});
}
