// SPDX-License-Identifier: MIT
// The type of a mounted file system, as the mount table names it.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_MOUNT_TABLE_H
#define MERIVAST_PLATFORM_POSIX_LINUX_MOUNT_TABLE_H

#include <cstddef>
#include <sys/types.h>

namespace merivast::sys::fallback {

// A short text, cut to its room.
struct ShortText {
    char bytes[32];
    std::size_t size;
};

// Whether `text` is `wanted`, byte for byte.
bool same_text(const ShortText& text, const char* wanted);

// The type of the file system on `device`, as the mount table names it
// ("fuseblk", "fuse.fuse-zip"); empty where the table cannot be read.
ShortText mount_type(dev_t device);

} // namespace merivast::sys::fallback

#endif
