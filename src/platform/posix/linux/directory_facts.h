// SPDX-License-Identifier: MIT
// What the fallback needs to know of the directory both names are in.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_DIRECTORY_FACTS_H
#define MERIVAST_PLATFORM_POSIX_LINUX_DIRECTORY_FACTS_H

#include <sys/types.h>

namespace merivast::sys::fallback {

struct Directory {
    bool sticky;
    uid_t owner;
    bool locked;    // immutable or append-only: no name in it can be removed
    bool on_device; // its device number has a major: a disk, not a server or a daemon
    dev_t device;
};

// Reads the directory's mode, owner and attributes: with statx (Linux 4.11
// on), or else with stat and FS_IOC_GETFLAGS. An attribute that neither can
// tell (a file system that keeps none, a directory the caller may not read)
// counts as not set; a directory that cannot be examined, or whose flags'
// reading failed otherwise, as a refusal.
bool read_directory_facts(int directory, Directory* facts);

} // namespace merivast::sys::fallback

#endif
