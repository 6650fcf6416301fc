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
    if (error == ENOENT && !holds(directory, from, file))
        return Outcome::refused;
    return Outcome::next_method;
}

// Removes the old name, which the look just before showed to hold `held`.
// An error may come after the removal was done (a soft NFS mount, a server
// that times out), so nothing else is removed: both names stay. A removal
// answered 0 or ENOENT may not have been done: the old name must be gone as
// the file system itself answers; any entry there, which on a file system
// that numbers files by lookup cannot be told from the file, keeps both.
Outcome remove_old_name(int directory, const char* from, const struct stat& held)
{
    if (unlinkat(directory, from, 0) != 0 && errno != ENOENT)
        return Outcome::refused;
    return name_now(directory, from, held) == NameNow::gone ? Outcome::renamed : Outcome::refused;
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
    return remove_old_name(directory, from, now);
}

} // namespace

bool holds(int directory, const char* name, const struct stat& file)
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
Outcome link_then_unlink(int directory, const char* from, const char* to, SignalHold* signals)
{
    struct stat file{};
    if (fstatat(directory, from, &file, AT_SYMLINK_NOFOLLOW) != 0 || !signals->hold())
        return Outcome::refused;
    if (linkat(directory, from, directory, to, 0) != 0) {
        const int error = errno;
        signals->release();
        return after_failed_link(directory, from, file, error);
    }
    struct stat now{};
    if (fstatat(directory, from, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::renamed : Outcome::refused;
    if (same_file(now, file))
        return remove_old_name(directory, from, now);
    return after_old_name_changed(directory, from, to, file, now);
}

} // namespace merivast::sys::fallback
