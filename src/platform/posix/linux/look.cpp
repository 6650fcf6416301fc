// SPDX-License-Identifier: MIT
// The look method: the new name seen missing, then the plain rename.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>

#include "platform/posix/linux/directory_listing.h"
#include "platform/posix/linux/methods.h"
#include "platform/posix/linux/past_cache.h"

namespace merivast::sys::fallback {

namespace {

// Whether an entry of `mode` and `owner`, of `size` bytes, looks like the
// reservation `made`: its type, mode and owner, and a file empty.
bool like_reservation(unsigned mode, uid_t owner, std::uint64_t size, const struct stat& made)
{
    return mode == made.st_mode && owner == made.st_uid && (S_ISDIR(mode) || size == 0);
}

} // namespace

// Where the old name is gone, the dated name need only show an entry of
// the file's type that is not the reservation by its own number: rclone
// numbers each name by its path, so the renamed file shows a new number.
// Size and times are not compared with the first look: a logger still
// writing into the file changes both.
Moved rename_shown(int directory, const char* from, const char* to, const struct stat& file,
                   const struct stat* reservation, std::size_t most_entries)
{
    const NameNow old_name = name_now(directory, from, file, most_entries);
    if (old_name == NameNow::holds_file)
        return Moved::not_done;
    Seen dated{};
    if (old_name == NameNow::unknown || !seen_now(directory, to, &dated) ||
        (dated.mode & S_IFMT) != (file.st_mode & S_IFMT))
        return Moved::unknown;
    const bool looks_reserved =
        reservation != nullptr && like_reservation(dated.mode, dated.owner, dated.size, *reservation);
    if (old_name == NameNow::gone)
        return looks_reserved && dated.number == reservation->st_ino ? Moved::unknown : Moved::done;
    if (!shows_file(dated, file))
        return Moved::unknown;
    if (!looks_reserved)
        return Moved::done;
    const auto first_size = static_cast<std::uint64_t>(file.st_size);
    return like_reservation(file.st_mode, file.st_uid, first_size, *reservation) ? Moved::unknown
                                                                                  : Moved::reservation;
}

// Where nothing else keeps an existing name, this is what mv -n does. The
// new name must be missing from the listing, then from a look just before
// the rename. A dangling symlink or a file the caller cannot read is an
// entry too; any other answer refuses. A listing the caller may not read
// refuses only after a link was tried: the listing must check its answer.
// A listing that failed otherwise always refuses. A name made by another
// program between the look and the rename is replaced. Both names must show
// the rename done (rename_shown): between two links of one file it does
// nothing and answers 0, and a daemon may answer 0 without doing it. Once
// the rename is answered the file has one name, and signals act again.
Outcome look_then_rename(int directory, const char* from, const char* to, const struct stat& file,
                         bool link_tried, SignalBlock* signals)
{
    const Listing listing = listing_of(directory, to);
    if (listing == Listing::present || listing == Listing::failed ||
        (listing == Listing::unreadable && link_tried))
        return Outcome::refused;
    struct stat taken{};
    if (fstatat(directory, to, &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT || !signals->block())
        return Outcome::refused;
    const bool answered = renameat(directory, from, directory, to) == 0;
    signals->unblock();
    if (!answered)
        return Outcome::refused;
    return rename_shown(directory, from, to, file, nullptr, SIZE_MAX) == Moved::done ? Outcome::renamed
                                                                                      : Outcome::refused;
}

} // namespace merivast::sys::fallback
