// SPDX-License-Identifier: MIT
// What the fallback knows of each file system, as one table.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_FILE_SYSTEMS_H
#define MERIVAST_PLATFORM_POSIX_LINUX_FILE_SYSTEMS_H

#include "platform/posix/linux/directory_facts.h"

namespace merivast::sys::fallback {

// The method after the link, or where no link is tried: the reservation
// renamed onto, the look and a plain rename, or none (refused).
enum class Method : unsigned char { reservation, look, none };

// The method for what is renamed (a file, or a directory `as_directory`) in
// `directory`, whose facts are `parent`, after renameat2 failed with
// `rename_error`.
Method next_method(int directory, const Directory& parent, int rename_error, bool as_directory);

// Whether a look in `directory` that finds nothing may be FUSE's cache: the
// directory is FUSE's, or statfs cannot tell.
bool look_may_be_cached(int directory);

} // namespace merivast::sys::fallback

namespace merivast::sys {

// Whether the kernel's RENAME_NOREPLACE is asked in `directory` and its
// answer trusted (kernel), the fallback taken without asking (fallback), or
// nothing done (unknown: neither statfs nor the mount table tells the type).
enum class NoReplace { kernel, fallback, unknown };
NoReplace noreplace_in(int directory);

} // namespace merivast::sys

#endif
