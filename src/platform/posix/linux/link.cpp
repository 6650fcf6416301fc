// SPDX-License-Identifier: MIT
// The link method: a hard link at the new name, then the old name removed.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/linux/methods.h"
#include "platform/posix/linux/past_cache.h"

namespace merivast::sys::fallback {
namespace {

// After the link has failed with `error`: EEXIST is a taken name; ENOENT
// while the old name still holds the file, a file system that cannot link
// (archivemount). Any other error leads on too: a link answered with an
// error may have been made (rclone answers EIO), and the next method's look
// at the new name then sees it.
Outcome after_failed_link(int directory, const char* from, const struct stat& file, int error)
{
    if (error == EEXIST)
        return Outcome::refused;
    if (error == ENOENT && !names_file(directory, from, file))
        return Outcome::refused;
    return Outcome::next_method;
}

// Where the old name shows another entry after its removal (a logger's new
// file at once; on a file system that numbers files by lookup, also the
// file itself, its removal not done): the file has the dated name alone
// where that shows the file's number, or, where numbers prove nothing,
// the file's type and one link.
bool dated_name_alone(int directory, const char* to, const struct stat& file)
{
    Seen dated{};
    if (!seen_now(directory, to, &dated) || (dated.mode & S_IFMT) != (file.st_mode & S_IFMT))
        return false;
    return shows_file(dated, file) || dated.links == 1;
}

// Removes the old name, which the look just before showed to hold `old_file`.
// An error may come after the removal was done (a soft NFS mount, a server
// that times out), so nothing else is removed: both names stay. A removal
// answered 0 or ENOENT may not have been done: the old name must be gone as
// the file system itself answers, or hold another entry while the dated
// name shows the file alone; any other answer keeps both. Once the
// removal is answered, signals act again.
Outcome remove_old_name(int directory, const char* from, const char* to, const struct stat& old_file,
                        SignalBlock* signals)
{
    const bool answered = unlinkat(directory, from, 0) == 0 || errno == ENOENT;
    signals->unblock();
    if (!answered)
        return Outcome::refused;
    const NameNow old_name = name_now(directory, from, old_file);
    if (old_name == NameNow::gone)
        return Outcome::renamed;
    return old_name == NameNow::other && dated_name_alone(directory, to, old_file) ? Outcome::renamed
                                                                                : Outcome::refused;
}

// The old name holds `now`, not the file linked: another file was put
// there. If the new name holds the file as it was before the link, the
// other one stays. If both names hold the other one, the link took a file
// saved over the old name after the first look, and the old name goes,
// while it still holds that file. Where neither can be shown (a file system
// that gives each name its own inode number), both stay.
Outcome after_old_name_changed(int directory, const char* from, const char* to, const struct stat& file,
                               const struct stat& now, SignalBlock* signals)
{
    struct stat linked{};
    if (fstatat(directory, to, &linked, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome::refused;
    if (same_file(linked, file))
        return Outcome::renamed;
    if (!same_file(linked, now) || !names_file(directory, from, now))
        return Outcome::refused;
    return remove_old_name(directory, from, to, now, signals);
}

} // namespace

bool names_file(int directory, const char* name, const struct stat& file)
{
    struct stat now{};
    return fstatat(directory, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, file);
}

// The old name is looked at just before the link and again after it, and
// compared with itself: where every name shows its own inode number
// (sshfs), the new name could never be shown to hold the file.
// A link refused lets signals act again: after one refused before anything
// was done (EPERM) the file has one name; after one that may have been made
// (EIO), a signal during the next method's looks leaves both names at worst.
Outcome link_then_unlink(int directory, const char* from, const char* to, SignalBlock* signals)
{
    struct stat file{};
    if (fstatat(directory, from, &file, AT_SYMLINK_NOFOLLOW) != 0 || !signals->block())
        return Outcome::refused;
    if (linkat(directory, from, directory, to, 0) != 0) {
        const int error = errno;
        signals->unblock();
        return after_failed_link(directory, from, file, error);
    }
    struct stat now{};
    if (fstatat(directory, from, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::renamed : Outcome::refused;
    if (same_file(now, file))
        return remove_old_name(directory, from, to, now, signals);
    return after_old_name_changed(directory, from, to, file, now, signals);
}

} // namespace merivast::sys::fallback
