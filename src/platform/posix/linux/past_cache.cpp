// SPDX-License-Identifier: MIT
// Looks past FUSE's cache: after a removal or a rename that a daemon
// answered, the kernel may still show what it had cached.
#include "platform/posix/linux/past_cache.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include "platform/posix/linux/directory_listing.h"
#include "platform/posix/linux/file_systems.h"
#include "platform/posix/linux/kernel.h"

namespace merivast::sys::fallback {
namespace {

// A look that found nothing, checked in the listing where the directory is
// FUSE's (or its type cannot be told). A listing the caller may not read
// leaves the look's answer, as mv -n would.
NameNow missing(int directory, const char* name, std::size_t most_entries)
{
    if (!look_may_be_cached(directory))
        return NameNow::gone;
    const Listing listing = listing_of(directory, name, most_entries);
    return listing == Listing::absent || listing == Listing::unreadable ? NameNow::gone : NameNow::unknown;
}

} // namespace

NameNow name_now(int directory, const char* name, const struct stat& file, std::size_t most_entries)
{
    constexpr unsigned wanted = 0x1U | 0x100U; // STATX_TYPE, STATX_INO
    KernelStatx now{};
    if (kernel_statx(directory, name, AT_SYMLINK_NOFOLLOW | force_sync, wanted, &now) == 0) {
        if ((now.mask & wanted) != wanted)
            return NameNow::unknown;
        const bool same = now.ino == file.st_ino && makedev(now.dev_major, now.dev_minor) == file.st_dev;
        return same ? NameNow::holds_file : NameNow::other;
    }
    if (errno == ENOSYS) {
        struct stat plain{};
        if (fstatat(directory, name, &plain, AT_SYMLINK_NOFOLLOW) == 0)
            return same_file(plain, file) ? NameNow::holds_file : NameNow::other;
    }
    return errno == ENOENT ? missing(directory, name, most_entries) : NameNow::unknown;
}

bool seen_now(int directory, const char* name, Seen* seen)
{
    // STATX_TYPE, STATX_MODE, STATX_NLINK, STATX_UID, STATX_INO, STATX_SIZE
    constexpr unsigned wanted = 0x1U | 0x2U | 0x4U | 0x8U | 0x100U | 0x200U;
    KernelStatx now{};
    if (kernel_statx(directory, name, AT_SYMLINK_NOFOLLOW | force_sync, wanted, &now) == 0) {
        if ((now.mask & wanted) != wanted) {
            errno = EIO;
            return false;
        }
        *seen = {now.mode, now.uid, makedev(now.dev_major, now.dev_minor), now.ino, now.size, now.nlink};
        return true;
    }
    struct stat plain{};
    if (errno != ENOSYS || fstatat(directory, name, &plain, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *seen = {plain.st_mode, plain.st_uid, plain.st_dev, plain.st_ino,
             static_cast<std::uint64_t>(plain.st_size), static_cast<std::uint32_t>(plain.st_nlink)};
    return true;
}

} // namespace merivast::sys::fallback
