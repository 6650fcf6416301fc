// SPDX-License-Identifier: MIT
// The look method: the new name seen missing, then the plain rename.
#include <cerrno>
#include <fcntl.h>
#include <cstdio>

#include "platform/posix/linux/directory_listing.h"
#include "platform/posix/linux/methods.h"
#include "platform/posix/linux/past_cache.h"

namespace merivast::sys::fallback {

bool renamed_away(int directory, const char* from, const struct stat& file)
{
    const NameNow old_name = name_now(directory, from, file);
    return old_name == NameNow::gone || old_name == NameNow::other;
}

// Where nothing else keeps an existing name: the new name must be missing,
// in the directory's listing and then to a look just before the rename (a
// dangling symlink, or a file the caller cannot read, is an entry too, and
// any other answer refuses), then the plain rename, as mv -n does. A
// listing the caller may not read refuses only after a link was tried,
// whose answer it must check; one that failed otherwise always refuses. A name made by another program between the
// look and the rename is replaced. The rename between two links of one file
// does nothing and answers 0, and a daemon may answer 0 without doing it,
// so the old name must be gone, or hold another file, after it.
Outcome look_then_rename(int directory, const char* from, const char* to, const struct stat& file, bool link_tried,
                         SignalHold* signals)
{
    const Listing listing = listing_of(directory, to);
    if (listing == Listing::present || listing == Listing::failed || (listing == Listing::unreadable && link_tried))
        return Outcome::refused;
    struct stat taken{};
    if (fstatat(directory, to, &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT || !signals->hold())
        return Outcome::refused;
    if (renameat(directory, from, directory, to) != 0)
        return Outcome::refused;
    return renamed_away(directory, from, file) ? Outcome::renamed : Outcome::refused;
}

} // namespace merivast::sys::fallback
