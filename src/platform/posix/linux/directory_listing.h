// SPDX-License-Identifier: MIT
// What a directory lists, as the file system itself answers.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_DIRECTORY_LISTING_H
#define MERIVAST_PLATFORM_POSIX_LINUX_DIRECTORY_LISTING_H

#include <cstddef>
#include <cstdint>

namespace merivast::sys::fallback {

// The most entries read from a listing while signals are blocked (a cleanup
// follows the look): a daemon may give a listing without end.
constexpr std::size_t entries_while_blocked = 65536;

// Whether the directory `reserved` (the reservation's descriptor) lists nothing but . and .., read on a
// descriptor of its own, closed again at once: an SMB server will not let a
// rename replace a directory that a client holds open for reading.
// fuse-zip's rename replaces a directory with content, so this is looked at
// rather than left to ENOTEMPTY. A listing that gives more than . and ..
// is not, even where it repeats them.
bool empty_directory(int reserved);

// unreadable: the caller may not read the directory (EACCES); failed: its
// open or a read failed otherwise, or it read malformed.
enum class Listing { absent, present, unreadable, failed };

// Whether the directory lists `name`, as the file system itself answers: a
// FUSE mount may keep a name's absence in the kernel's cache for a while
// (libfuse's negative_timeout), where a look would miss the name a link
// answered with an error made all the same. One longer than `most_entries`
// failed.
Listing listing_of(int directory, const char* name, std::size_t most_entries = SIZE_MAX);

} // namespace merivast::sys::fallback

#endif
