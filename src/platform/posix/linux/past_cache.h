// SPDX-License-Identifier: MIT
// What a name holds, asked past FUSE's cache.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_PAST_CACHE_H
#define MERIVAST_PLATFORM_POSIX_LINUX_PAST_CACHE_H

#include <sys/stat.h>

namespace merivast::sys::fallback {

// gone: no entry; holds_file: the file (its inode number); other: an entry
// of another number; unknown: it cannot be told (an error, or a listing
// that names it though a look finds nothing).
enum class NameNow { gone, holds_file, other, unknown };

// What `name` holds now, as the file system itself answers: statx with
// AT_STATX_FORCE_SYNC (a cached name's attributes refreshed), and where the
// look finds nothing on FUSE, the directory's listing too, which a cached
// lookup cannot hide. Where statx is missing, the plain look.
NameNow name_now(int directory, const char* name, const struct stat& file);

} // namespace merivast::sys::fallback

#endif
