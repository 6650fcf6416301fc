// SPDX-License-Identifier: MIT
// Renaming without the kernel's RENAME_NOREPLACE: FUSE file systems (exFAT,
// NTFS-3G, fuse-zip, bindfs, sshfs, rclone, archivemount), NFS, 9p, shared
// folders, and kernels before 3.15. Every call names its file inside the one
// directory handle.
#include "platform/posix/fallback_rename.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace merivast::sys {
namespace {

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

// What the fallback needs to know of the directory.
struct Directory {
    bool sticky;
    uid_t owner;
    bool locked;    // immutable or append-only: no name in it can be removed
    bool on_device; // its device number has a major: a disk, not a server or a daemon
    dev_t device;
};

// The flags of FS_IOC_GETFLAGS, which needs a descriptor opened for reading.
// False where they cannot be read.
bool flags_lock(int directory)
{
    int readable = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (readable < 0)
        return false;
    // By the system call itself: the C libraries declare the request's type
    // differently. The kernel writes an int, whatever the request's size says.
    int flags = 0;
    bool locked = syscall(SYS_ioctl, readable, get_flags, &flags) == 0 &&
                  (static_cast<unsigned long>(flags) & no_removals) != 0;
    static_cast<void>(close(readable));
    return locked;
}

// Reads the directory's mode, owner and attributes: with statx (Linux 4.11
// on), or else with stat and FS_IOC_GETFLAGS. An attribute that neither can
// tell counts as not set; a directory that cannot be examined, as a refusal.
bool examine(int directory, Directory* facts)
{
    KernelStatx status{};
    if (syscall(SYS_statx, directory, ".", 0, statx_mode_and_uid, &status) == 0) {
        if ((status.mask & statx_mode_and_uid) != statx_mode_and_uid)
            return false;
        *facts = {(status.mode & S_ISVTX) != 0, status.uid,
                  (status.attributes & status.attributes_mask & no_removals) != 0, status.dev_major != 0,
                  makedev(status.dev_major, status.dev_minor)};
        return true;
    }
    if (errno != ENOSYS)
        return false;
    struct stat parent{};
    if (fstatat(directory, ".", &parent, 0) != 0)
        return false;
    *facts = {(parent.st_mode & S_ISVTX) != 0, parent.st_uid, flags_lock(directory), major(parent.st_dev) != 0,
              parent.st_dev};
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` now holds `file`. A name that cannot be looked at does not.
bool holds(int directory, const char* name, const struct stat& file)
{
    struct stat now{};
    return fstatat(directory, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, file);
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

enum class Outcome { renamed, refused, next_method };

// After the link has failed with `error`: EEXIST is a taken name; ENOENT
// while the old name still holds the file, a file system that cannot link
// (archivemount). Any other error leads on too: a link answered with an
// error may have been made (rclone answers EIO), and the next method's look
// at the new name then sees it.
Outcome after_failed_link(int directory, const char* from, const struct stat& file, int error)
{
    if (error == EEXIST)
        return Outcome::refused;
    if (error == ENOENT && !holds(directory, from, file))
        return Outcome::refused;
    return Outcome::next_method;
}

// Removes the old name, which the look just before showed to hold the
// file. An error may come after the removal was done (a soft NFS mount, a
// server that times out), so nothing else is removed: both names stay.
Outcome remove_old_name(int directory, const char* from)
{
    return unlinkat(directory, from, 0) == 0 || errno == ENOENT ? Outcome::renamed : Outcome::refused;
}

// The old name holds `now`, not the file linked: another file was put
// there. If the new name holds the file as it was before the link, the
// other one stays. If both names hold the other one, the link took a file
// saved over the old name after the first look, and the old name goes,
// while it still holds that file. Where neither can be shown (a file system
// that gives each name its own inode number), both stay.
Outcome after_old_name_changed(int directory, const char* from, const char* to, const struct stat& file,
                               const struct stat& now)
{
    struct stat linked{};
    if (fstatat(directory, to, &linked, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome::refused;
    if (same_file(linked, file))
        return Outcome::renamed;
    if (!same_file(linked, now) || !holds(directory, from, now))
        return Outcome::refused;
    return remove_old_name(directory, from);
}

// A link never replaces an existing name either. The old name is looked at
// just before the link and again after it, and compared with itself: where
// every name shows its own inode number (sshfs), the new name could never be
// shown to hold the file. The new name is never removed once it may hold
// the file; where the old name cannot be removed, the file keeps both.
Outcome link_then_unlink(int directory, const char* from, const char* to)
{
    struct stat file{};
    if (fstatat(directory, from, &file, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome::refused;
    if (linkat(directory, from, directory, to, 0) != 0)
        return after_failed_link(directory, from, file, errno);
    struct stat now{};
    if (fstatat(directory, from, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::renamed : Outcome::refused;
    if (same_file(now, file))
        return remove_old_name(directory, from);
    return after_old_name_changed(directory, from, to, file, now);
}

// The start of each entry that getdents64 writes (struct linux_dirent64):
// its size, then the name, NUL-terminated.
struct KernelDirent {
    std::uint64_t ino;
    std::int64_t offset;
    std::uint16_t size;
    unsigned char type;
};
constexpr std::size_t dirent_name = offsetof(KernelDirent, type) + 1;

// Reads the open directory `held` from where it stands, by the system call,
// whose entries are laid out alike under every C library, and hands each
// name to `wanted` until it answers true. Whether one did; a directory that
// cannot be read, or reads malformed, counts as one that did.
template <typename Wanted>
bool any_entry(int held, Wanted wanted)
{
    alignas(8) char entries[8192]; // a few calls for a large directory
    for (;;) {
        long size = syscall(SYS_getdents64, held, entries, sizeof entries);
        if (size <= 0)
            return size != 0;
        for (long at = 0; at < size;) {
            std::uint16_t entry_size = 0;
            if (size - at <= static_cast<long>(dirent_name))
                return true;
            std::memcpy(&entry_size, entries + at + offsetof(KernelDirent, size), sizeof entry_size);
            if (entry_size <= dirent_name || entry_size > size - at)
                return true;
            const char* name = entries + at + dirent_name;
            std::size_t length = 0; // up to its NUL, within the entry
            while (length < entry_size - dirent_name && name[length] != '\0')
                ++length;
            if (wanted(std::string_view(name, length)))
                return true;
            at += entry_size;
        }
    }
}

// Whether the held directory lists nothing but . and .., read from its
// start. fuse-zip's rename replaces a directory with content, so this is
// looked at rather than left to ENOTEMPTY.
bool empty_directory(int held)
{
    return !any_entry(held, [](std::string_view name) { return name != "." && name != ".."; });
}

enum class Listing { absent, present, unreadable };

// Whether the directory lists `name`, as the file system itself answers: a
// FUSE mount may keep a name's absence in the kernel's cache for a while
// (libfuse's negative_timeout), where a look would miss the name a link
// answered with an error made all the same.
Listing listing_of(int directory, const char* name)
{
    const int held = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0)
        return Listing::unreadable;
    // Compared a byte at a time: a call to memcmp would be one more symbol
    // for the loader to resolve in every run.
    bool found = false;
    const bool stopped = any_entry(held, [name, &found](std::string_view entry) {
        std::size_t at = 0;
        while (at < entry.size() && name[at] == entry[at])
            ++at;
        found = at == entry.size() && name[at] == '\0';
        return found;
    });
    static_cast<void>(close(held));
    if (found)
        return Listing::present;
    return stopped ? Listing::unreadable : Listing::absent;
}

// Whether a rename that failed with `error` says it was refused before
// anything was done. Another answer (EIO, a time-out; ENOMEM, which
// libfuse gives when it cannot note a rename it has made) may come after
// the work.
bool refused_untouched(int error)
{
    switch (error) {
    case EPERM: case EACCES: case EEXIST: case ENOTEMPTY: case EISDIR: case ENOTDIR:
    case EXDEV: case EROFS: case ENAMETOOLONG: case EINVAL: case ELOOP: case ENOENT:
    case ENOSPC: case EDQUOT: case EMLINK:
        return true;
    default:
        return false;
    }
}

// Where nothing else keeps an existing name: the new name must be missing,
// in the directory's listing and then to a look just before the rename (a
// dangling symlink, or a file the caller cannot read, is an entry too, and
// any other answer refuses), then the plain rename, as mv -n does. A
// listing the caller may not read refuses only after a link was tried,
// whose answer it must check. A name made by another program between the
// look and the rename is replaced. The rename between two links of one file
// does nothing and answers 0, so the old name must be gone, or hold another
// file, after it.
Outcome look_then_rename(int directory, const char* from, const char* to, const struct stat& file, bool link_tried)
{
    const Listing listing = listing_of(directory, to);
    if (listing == Listing::present || (listing == Listing::unreadable && link_tried))
        return Outcome::refused;
    struct stat taken{};
    if (fstatat(directory, to, &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return Outcome::refused;
    if (renameat(directory, from, directory, to) != 0)
        return Outcome::refused;
    struct stat now{};
    if (fstatat(directory, from, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::renamed : Outcome::refused;
    return same_file(now, file) ? Outcome::refused : Outcome::renamed;
}

// A short text, cut to its room.
struct ShortText {
    char bytes[32];
    std::size_t size;
};

bool same_text(const ShortText& text, const char* wanted)
{
    std::size_t at = 0;
    while (at < text.size && wanted[at] == text.bytes[at])
        ++at;
    return at == text.size && wanted[at] == '\0';
}

// Writes MAJOR:MINOR, as the mount table names a device.
ShortText device_text(dev_t device)
{
    ShortText text{{}, 0};
    const unsigned int numbers[2] = {major(device), minor(device)};
    for (unsigned int number : numbers) {
        char digits[10];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        if (text.size != 0)
            text.bytes[text.size++] = ':';
        while (count > 0)
            text.bytes[text.size++] = digits[--count];
    }
    text.bytes[text.size] = '\0';
    return text;
}

// One line of the mount table (/proc/self/mountinfo), read a field at a
// time: the third field is the device, MAJOR:MINOR; the type is the field
// after the lone "-" that ends the optional fields.
struct MountLine {
    int field;
    bool same_device;
    int type_field;
    ShortText text;
};

// Ends the field that `line` holds; keeps the type of `device`'s line.
void end_field(MountLine* line, const ShortText& device, ShortText* type)
{
    if (line->field == 2)
        line->same_device = same_text(line->text, device.bytes);
    else if (line->field == line->type_field && line->same_device)
        *type = line->text;
    else if (line->field >= 6 && line->type_field == 0 && same_text(line->text, "-"))
        line->type_field = line->field + 1;
    ++line->field;
    line->text.size = 0;
}

// The type of the file system on `device`, as the mount table names it
// ("fuseblk", "fuse.fuse-zip"); empty where the table cannot be read. By the
// read system call itself: one import fewer for the loader on every run.
ShortText mount_type(dev_t device)
{
    const ShortText wanted = device_text(device);
    ShortText type{{}, 0};
    const int table = openat(AT_FDCWD, "/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (table < 0)
        return type;
    MountLine line{0, false, 0, {{}, 0}};
    char chunk[4096];
    long got = 0;
    while (type.size == 0 && (got = syscall(SYS_read, table, chunk, sizeof chunk)) > 0) {
        for (long at = 0; at < got; ++at) {
            if (chunk[at] == ' ' || chunk[at] == '\n') {
                end_field(&line, wanted, &type);
                if (chunk[at] == '\n')
                    line = {0, false, 0, {{}, 0}};
            } else if (line.text.size < sizeof line.text.bytes) {
                line.text.bytes[line.text.size++] = chunk[at];
            }
        }
    }
    static_cast<void>(close(table));
    return type;
}

// Whether a rename onto a reservation has been seen to replace it as a
// local file system does: on a disk, where renameat2 itself is missing
// (`rename_error` ENOSYS: a kernel before 3.15, a seccomp filter) or the
// file system is FUSE served from that disk (fuseblk: exfat-fuse, ntfs-3g
// on a device); and on fuse-zip and fusefat. fusefat's rename of a
// directory to a missing name loses its content; onto the reservation it is
// refused. Served file systems (rclone, archivemount, sshfs) replace a name
// each their own way.
bool reservation_safe(const Directory& parent, int rename_error)
{
    if (parent.on_device && rename_error == ENOSYS)
        return true;
    const ShortText type = mount_type(parent.device);
    return (parent.on_device && same_text(type, "fuseblk")) || same_text(type, "fuse.fuse-zip") ||
           same_text(type, "fuse.fusefat");
}

// A reservation held open from its making to the end. While a descriptor
// holds it, the kernel keeps its inode and the number the file system gave
// it, even where a FUSE file system numbers files by their lookups
// (exfat-fuse, fuse-zip): a name that shows that number holds it. A file is
// held by an O_PATH descriptor, which libfuse does not count as open: a
// file open for writing would be hidden away rather than replaced by the
// rename.
struct Reservation {
    int held;
    struct stat identity;
};

// Whether `name` still holds the reservation: the same file, of the same
// mode and owner, and a file still empty (a directory's content is read from
// the descriptor that holds it).
bool still_reserved(int directory, const char* name, const struct stat& made)
{
    struct stat now{};
    return fstatat(directory, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, made) &&
           now.st_mode == made.st_mode && now.st_uid == made.st_uid && (S_ISDIR(now.st_mode) || now.st_size == 0);
}

// still_reserved, asked of the file system itself (statx with
// AT_STATX_FORCE_SYNC): after a rename answered with an error FUSE may
// still show the attributes it had cached of the name, which may now hold
// the renamed file. Where statx is missing, the plain look.
bool still_reserved_now(int directory, const char* name, const struct stat& made)
{
    constexpr int force_sync = 0x2000; // AT_STATX_FORCE_SYNC
    // STATX_TYPE, STATX_MODE, STATX_UID, STATX_INO, STATX_SIZE
    constexpr unsigned wanted = 0x1U | 0x2U | 0x8U | 0x100U | 0x200U;
    KernelStatx now{};
    if (syscall(SYS_statx, directory, name, AT_SYMLINK_NOFOLLOW | force_sync, wanted, &now) != 0)
        return errno == ENOSYS && still_reserved(directory, name, made);
    return (now.mask & wanted) == wanted && now.ino == made.st_ino && now.mode == made.st_mode &&
           now.uid == made.st_uid && (S_ISDIR(now.mode) || now.size == 0);
}

// Opens what `name` holds now, with `flags`, and reads what it is.
bool hold(int directory, const char* name, int flags, Reservation* reservation)
{
    reservation->held = openat(directory, name, flags | O_NOFOLLOW | O_CLOEXEC);
    if (reservation->held < 0)
        return false;
    if (fstatat(reservation->held, "", &reservation->identity, AT_EMPTY_PATH) == 0)
        return true;
    static_cast<void>(close(reservation->held));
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
    bool held = false;
    if (fstatat(file, "", &made, AT_EMPTY_PATH) == 0) {
        held = hold(directory, name, O_PATH, reservation);
        if (held && !same_file(reservation->identity, made)) {
            static_cast<void>(close(reservation->held));
            held = false;
        }
        if (!held && still_reserved(directory, name, made))
            static_cast<void>(unlinkat(directory, name, 0));
    }
    static_cast<void>(close(file));
    return held;
}

// Makes an empty directory (mode 0700) of our own at `name` and holds it.
// One that cannot be opened or looked at stays: nothing tells it from
// another.
bool reserve_directory(int directory, const char* name, Reservation* reservation)
{
    return mkdirat(directory, name, 0700) == 0 && hold(directory, name, O_RDONLY | O_DIRECTORY, reservation);
}

// The plain rename replaces the reservation. If the name no longer holds it
// just before, or a directory reservation is no longer empty, or the rename
// fails, the reservation goes again while it is still ours (rmdir removes
// only an empty directory); what anyone else put there stays.
bool rename_onto_reservation(int directory, const char* from, const char* to, bool as_directory)
{
    Reservation reservation{-1, {}};
    if (!(as_directory ? reserve_directory(directory, to, &reservation) : reserve_file(directory, to, &reservation)))
        return false;
    bool renamed = false;
    bool untouched = true;
    if (still_reserved(directory, to, reservation.identity) && (!as_directory || empty_directory(reservation.held))) {
        renamed = renameat(directory, from, directory, to) == 0;
        untouched = renamed || refused_untouched(errno);
    }
    if (!renamed && untouched && still_reserved_now(directory, to, reservation.identity))
        static_cast<void>(unlinkat(directory, to, as_directory ? AT_REMOVEDIR : 0));
    static_cast<void>(close(reservation.held));
    return renamed;
}

// The uid that stat shows for an owner the user namespace leaves unmapped,
// and geteuid for a caller unmapped itself: the kernel's overflowuid, which
// is 65534 unless an administrator changed /proc/sys/kernel/overflowuid. A
// caller with that uid cannot tell its own files from those of the unmapped.
constexpr uid_t overflow_uid = 65534;

} // namespace

// The link where it can be removed again: not for a directory, and in a
// sticky directory only when the caller owns the file or the directory (a
// capability need not cover owners a user namespace leaves unmapped, and
// a caller with the overflow uid owns nothing it can tell).
// Otherwise, and where no link can be made, the reservation where that is
// safe, or else the look and the plain rename. Catchable signals wait from
// the first name made to the end, when the file has one name again.
bool rename_without_noreplace(int directory, const char* from, const char* to, int rename_error)
{
    struct stat file{};
    Directory parent{};
    if (fstatat(directory, from, &file, AT_SYMLINK_NOFOLLOW) != 0 || !examine(directory, &parent) || parent.locked)
        return false;
    const bool as_directory = S_ISDIR(file.st_mode);
    const uid_t caller = geteuid();
    const bool link_removable =
        !parent.sticky || ((file.st_uid == caller || parent.owner == caller) && caller != overflow_uid);
    KernelSignalSet all{};
    std::fill_n(all.bits, sizeof all.bits, UCHAR_MAX);
    KernelSignalSet saved{};
    if (!set_signal_mask(all, &saved))
        return false;
    Outcome outcome = Outcome::next_method;
    const bool link_tried = !as_directory && link_removable;
    if (link_tried)
        outcome = link_then_unlink(directory, from, to);
    if (outcome == Outcome::next_method && reservation_safe(parent, rename_error))
        outcome = rename_onto_reservation(directory, from, to, as_directory) ? Outcome::renamed : Outcome::refused;
    if (outcome == Outcome::next_method)
        outcome = look_then_rename(directory, from, to, file, link_tried);
    static_cast<void>(set_signal_mask(saved, nullptr));
    return outcome == Outcome::renamed;
}

} // namespace merivast::sys
