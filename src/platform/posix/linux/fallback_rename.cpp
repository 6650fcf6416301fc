// SPDX-License-Identifier: MIT
// Renaming without the kernel's RENAME_NOREPLACE: FUSE file systems (exFAT,
// NTFS-3G, fuse-zip, bindfs, sshfs, rclone, archivemount), NFS, 9p, shared
// folders, and kernels before 3.15. The methods in turn: the link, then
// the one the table of file systems gives.
#include "platform/posix/linux/fallback_rename.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/linux/directory_facts.h"
#include "platform/posix/linux/directory_lock.h"
#include "platform/posix/linux/file_systems.h"
#include "platform/posix/linux/kernel.h"
#include "platform/posix/linux/methods.h"

namespace merivast::sys {
namespace {

using namespace fallback;

// The uid that stat shows for an owner the user namespace leaves unmapped,
// and geteuid for a caller unmapped itself: the kernel's overflowuid, which
// is 65534 unless an administrator changed /proc/sys/kernel/overflowuid. A
// caller with that uid cannot tell its own files from those of the unmapped.
constexpr uid_t overflow_uid = 65534;

// The link where it can be removed again: not for a directory, and in a
// sticky directory only when the caller owns the file or the directory (a
// capability need not cover owners a user namespace leaves unmapped, and
// a caller with the overflow uid owns nothing it can tell).
// Otherwise, and where no link can be made, the reservation where that is
// safe, or else the look and the plain rename. Catchable signals act until
// the first call that can make or move a name (SignalBlock).
bool rename_in_turn(int directory, const char* from, const char* to, int rename_error)
{
    struct stat file{};
    Directory parent{};
    if (fstatat(directory, from, &file, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool as_directory = S_ISDIR(file.st_mode);
    if (!read_directory_facts(directory, &parent) || parent.locked)
        return false;
    const uid_t caller = geteuid();
    const bool link_removable =
        !parent.sticky || ((file.st_uid == caller || parent.owner == caller) && caller != overflow_uid);
    SignalBlock signals;
    Outcome outcome = Outcome::next_method;
    const bool link_tried = !as_directory && link_removable;
    if (link_tried)
        outcome = link_then_unlink(directory, from, to, &signals);
    const Method next = outcome == Outcome::next_method
                            ? next_method(directory, parent, rename_error, as_directory)
                            : Method::none;
    if (next == Method::reservation)
        outcome = rename_onto_reservation(directory, from, to, file, &signals) ? Outcome::renamed
                                                                                       : Outcome::refused;
    else if (next == Method::look)
        outcome = look_then_rename(directory, from, to, file, link_tried, &signals);
    signals.unblock();
    return outcome == Outcome::renamed;
}

} // namespace

// Two runs of this tool on one machine take turns: each holds the
// directory's lock from before its first look to the end, so that neither
// looks while the other's rename is on its way. Without the lock (a
// directory the caller may search but not read) the run goes on as mv -n
// would; a lock that cannot be had in time refuses, changing nothing.
bool rename_without_noreplace(int directory, const char* from, const char* to, int rename_error)
{
    const DirectoryLock lock = lock_directory(directory);
    if (!lock.taken)
        return false;
    const bool renamed = rename_in_turn(directory, from, to, rename_error);
    unlock_directory(lock);
    return renamed;
}

} // namespace merivast::sys
