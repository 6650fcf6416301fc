// SPDX-License-Identifier: MIT
// The reservation method: an empty file or directory of our own made at the
// new name, then the plain rename onto it.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/linux/directory_listing.h"
#include "platform/posix/linux/kernel.h"
#include "platform/posix/linux/methods.h"
#include "platform/posix/linux/past_cache.h"

namespace merivast::sys::fallback {
namespace {

// Whether a rename that failed with `error` says it was refused before
// anything was done (EBUSY: the kernel's, before the work, for a directory
// that is a mount point). Another answer (EIO, a time-out; ENOMEM, which
// libfuse gives when it cannot note a rename it has made) may come after
// the work.
bool refused_untouched(int error)
{
    switch (error) {
    case EPERM: case EACCES: case EEXIST: case ENOTEMPTY: case EISDIR: case ENOTDIR:
    case EXDEV: case EROFS: case ENAMETOOLONG: case EINVAL: case ELOOP: case ENOENT:
    case ENOSPC: case EDQUOT: case EMLINK: case EBUSY:
        return true;
    default:
        return false;
    }
}

// A reservation held open from its making to the end. While a descriptor
// holds it, the kernel keeps its inode and the number the file system gave
// it, even where a FUSE file system numbers files by their lookups
// (exfat-fuse, fuse-zip): a name that shows that number holds it. It is
// held by an O_PATH descriptor, which neither libfuse nor an SMB server
// counts as open: a file open for writing would be hidden away rather than
// replaced by the rename, and a directory open would not be replaced.
struct Reservation {
    int descriptor;
    struct stat identity;
};

// Whether `name` still holds the reservation: the same file, of the same
// mode and owner, and a file still empty (a directory's content is read
// through the descriptor that holds it).
bool still_reserved(int directory, const char* name, const struct stat& made)
{
    struct stat now{};
    return fstatat(directory, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, made) &&
           now.st_mode == made.st_mode && now.st_uid == made.st_uid &&
           (S_ISDIR(now.st_mode) || now.st_size == 0);
}

// still_reserved, asked of the file system itself (statx with
// AT_STATX_FORCE_SYNC): after a rename answered with an error FUSE may
// still show the attributes it had cached of the name, which may now hold
// the renamed file. Where statx is missing, the plain look.
bool still_reserved_now(int directory, const char* name, const struct stat& made)
{
    Seen now{};
    return seen_now(directory, name, &now) && now.number == made.st_ino && now.mode == made.st_mode &&
           now.owner == made.st_uid && (S_ISDIR(now.mode) || now.size == 0);
}

// Opens what `name` holds now, with `flags`, and reads what it is.
bool open_reservation(int directory, const char* name, int flags, Reservation* reservation)
{
    reservation->descriptor = openat(directory, name, flags | O_NOFOLLOW | O_CLOEXEC);
    if (reservation->descriptor < 0)
        return false;
    if (fstatat(reservation->descriptor, "", &reservation->identity, AT_EMPTY_PATH) == 0)
        return true;
    static_cast<void>(close(reservation->descriptor));
    return false;
}

// Makes an empty file (mode 0600) of our own at `name` and holds it. If it
// cannot be held, it goes again while the descriptor that made it proves it
// ours; only a file that cannot be told from another stays.
bool reserve_file(int directory, const char* name, Reservation* reservation)
{
    int file = openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    struct stat made{};
    bool opened = false;
    if (fstatat(file, "", &made, AT_EMPTY_PATH) == 0) {
        opened = open_reservation(directory, name, O_PATH, reservation);
        if (opened && !same_file(reservation->identity, made)) {
            static_cast<void>(close(reservation->descriptor));
            opened = false;
        }
        if (!opened && still_reserved(directory, name, made))
            static_cast<void>(unlinkat(directory, name, 0));
    }
    static_cast<void>(close(file));
    return opened;
}

// Makes an empty directory (mode 0700) of our own at `name` and holds it.
// One that cannot be opened or looked at stays: nothing tells it from
// another.
bool reserve_directory(int directory, const char* name, Reservation* reservation)
{
    return mkdirat(directory, name, 0700) == 0 &&
           open_reservation(directory, name, O_PATH | O_DIRECTORY, reservation);
}

} // namespace

// The plain rename replaces the reservation. A rename answered 0 must show
// done at both names (rename_shown). If the name no longer holds the
// reservation just before, or a directory reservation is no longer empty,
// or the rename fails, the reservation goes again while it is still ours
// (rmdir removes only an empty directory) and, after a rename was tried,
// while the old name, asked past the cache, still holds the file, or the
// dated name is shown to be the reservation; what anyone else put there,
// and a reservation the file may have replaced, stay. Signals are blocked to
// the end, so every listing read here is bounded: one longer counts as a
// check that cannot be made, and removes nothing.
bool rename_onto_reservation(int directory, const char* from, const char* to, const struct stat& file,
                             SignalBlock* signals)
{
    const bool as_directory = S_ISDIR(file.st_mode);
    Reservation reservation{-1, {}};
    if (!signals->block())
        return false;
    const bool reserved_now = as_directory ? reserve_directory(directory, to, &reservation)
                                           : reserve_file(directory, to, &reservation);
    if (!reserved_now)
        return false;
    bool untouched = true;
    Moved moved = Moved::not_done; // no rename tried: the file has not moved
    if (still_reserved(directory, to, reservation.identity) &&
        (!as_directory || empty_directory(reservation.descriptor))) {
        const bool answered = renameat(directory, from, directory, to) == 0;
        untouched = answered || refused_untouched(errno);
        if (answered)
            moved = rename_shown(directory, from, to, file, &reservation.identity, entries_while_blocked);
        else if (name_now(directory, from, file, entries_while_blocked) != NameNow::holds_file)
            moved = Moved::unknown;
    }
    const bool reserved =
        moved == Moved::reservation ||
        (moved == Moved::not_done && still_reserved_now(directory, to, reservation.identity));
    if (untouched && reserved)
        static_cast<void>(unlinkat(directory, to, as_directory ? AT_REMOVEDIR : 0));
    static_cast<void>(close(reservation.descriptor));
    return moved == Moved::done;
}

} // namespace merivast::sys::fallback
