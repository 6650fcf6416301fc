// SPDX-License-Identifier: MIT
// What a name holds, asked past FUSE's cache.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_PAST_CACHE_H
#define MERIVAST_PLATFORM_POSIX_LINUX_PAST_CACHE_H

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

namespace merivast::sys::fallback {

// gone: no entry; holds_file: the file (its inode number); other: an entry
// of another number; unknown: it cannot be told (an error, or a listing
// that names it though a look finds nothing).
enum class NameNow { gone, holds_file, other, unknown };

// What `name` holds now, as the file system itself answers: statx with
// AT_STATX_FORCE_SYNC (a cached name's attributes refreshed), and where the
// look finds nothing on FUSE, the directory's listing too, which a cached
// lookup cannot hide. Where statx is missing, the plain look. A listing
// longer than `most_entries` cannot tell.
NameNow name_now(int directory, const char* name, const struct stat& file,
                 std::size_t most_entries = SIZE_MAX);

// What a name shows, asked as name_now asks.
struct Seen {
    unsigned mode; // type and permissions
    uid_t owner;
    dev_t device;
    std::uint64_t number;
    std::uint64_t size;
    std::uint32_t links;
};

// Whether `name` can be looked at; false with errno otherwise.
bool seen_now(int directory, const char* name, Seen* seen);

inline bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline bool shows_file(const Seen& seen, const struct stat& file)
{
    return seen.device == file.st_dev && seen.number == file.st_ino;
}

} // namespace merivast::sys::fallback

#endif
