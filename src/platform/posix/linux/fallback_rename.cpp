// SPDX-License-Identifier: MIT
// Renaming without the kernel's RENAME_NOREPLACE: FUSE file systems (exFAT,
// NTFS-3G, fuse-zip, bindfs, sshfs, rclone, archivemount), NFS, 9p, shared
// folders, and kernels before 3.15. The choice among the methods.
#include "platform/posix/linux/fallback_rename.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/linux/directory_facts.h"
#include "platform/posix/linux/directory_lock.h"
#include "platform/posix/linux/kernel.h"
#include "platform/posix/linux/methods.h"
#include "platform/posix/linux/mount_table.h"

namespace merivast::sys {
namespace {

using namespace fallback;

enum class Method { reservation, look, none };

bool on_smb(unsigned long file_system) { return file_system == cifs_magic || file_system == smb2_magic; }
bool named_smb(const ShortText& type) { return same_text(type, "cifs") || same_text(type, "smb3"); }

// After the link, where it cannot be taken: the reservation where a rename
// onto it has been seen to replace it as a local file system does: on a
// disk, where renameat2 itself is missing (`rename_error` ENOSYS: a kernel
// before 3.15, a seccomp filter) or the file system is FUSE served from
// that disk (fuseblk: exfat-fuse, ntfs-3g on a device); on fuse-zip and
// fusefat; and on the servers that make a name only where it is free and
// let a rename replace an empty directory: SMB, and NFS for a directory
// (a file on NFS is linked; two clients' looks would both see the name free).
// fusefat's rename of a directory to a missing name loses its content; onto
// the reservation it is refused. Served file systems (rclone, archivemount,
// sshfs) replace a name each their own way. Otherwise the look, except for
// a directory on a FUSE daemon (fstatfs; a device number without a major)
// whose type the mount table does not show (a mount lazily unmounted, a
// table that cannot be read): it may be fusefat. Where fstatfs fails, the
// mount table tells SMB and NFS, and nothing tells FUSE.
Method next_method(int directory, const Directory& parent, int rename_error, bool as_directory)
{
    if (parent.on_device && rename_error == ENOSYS)
        return Method::reservation;
    unsigned long file_system = 0;
    const bool type_known = kernel_file_system_type(directory, &file_system);
    const ShortText type = mount_type(parent.device);
    const bool smb = type_known ? on_smb(file_system) : named_smb(type);
    const bool nfs = type_known ? file_system == nfs_magic : same_text(type, "nfs") || same_text(type, "nfs4");
    if (smb || (as_directory && nfs))
        return Method::reservation;
    if ((parent.on_device && same_text(type, "fuseblk")) || same_text(type, "fuse.fuse-zip") ||
        same_text(type, "fuse.fusefat"))
        return Method::reservation;
    if (type.size == 0 && as_directory && (!type_known || (file_system == fuse_magic && !parent.on_device)))
        return Method::none;
    return Method::look;
}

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
// the first call that can make or move a name (SignalHold).
bool rename_in_turn(int directory, const char* from, const char* to, int rename_error)
{
    struct stat file{};
    Directory parent{};
    if (fstatat(directory, from, &file, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool as_directory = S_ISDIR(file.st_mode);
    if (!examine(directory, &parent) || parent.locked)
        return false;
    const uid_t caller = geteuid();
    const bool link_removable =
        !parent.sticky || ((file.st_uid == caller || parent.owner == caller) && caller != overflow_uid);
    SignalHold signals;
    Outcome outcome = Outcome::next_method;
    const bool link_tried = !as_directory && link_removable;
    if (link_tried)
        outcome = link_then_unlink(directory, from, to, &signals);
    const Method next = outcome == Outcome::next_method ? next_method(directory, parent, rename_error, as_directory) : Method::none;
    if (next == Method::reservation)
        outcome = rename_onto_reservation(directory, from, to, file, &signals) ? Outcome::renamed
                                                                                       : Outcome::refused;
    else if (next == Method::look)
        outcome = look_then_rename(directory, from, to, file, link_tried, &signals);
    signals.release();
    return outcome == Outcome::renamed;
}

} // namespace

// Where statfs fails (a FUSE daemon's error; before Linux 3.12, fstatfs on
// an O_PATH descriptor) the mount table names the type; where it cannot,
// nothing tells SMB from the rest.
NoReplace noreplace_in(int directory)
{
    unsigned long file_system = 0;
    if (kernel_file_system_type(directory, &file_system))
        return on_smb(file_system) ? NoReplace::fallback : NoReplace::kernel;
    struct stat facts{};
    const bool examined = directory == AT_FDCWD ? fstatat(AT_FDCWD, ".", &facts, 0) == 0
                                                : fstatat(directory, "", &facts, AT_EMPTY_PATH) == 0;
    if (!examined)
        return NoReplace::unknown;
    const ShortText type = mount_type(facts.st_dev);
    if (type.size == 0)
        return NoReplace::unknown;
    return named_smb(type) ? NoReplace::fallback : NoReplace::kernel;
}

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
