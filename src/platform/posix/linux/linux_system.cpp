// SPDX-License-Identifier: MIT
// The services on Linux that name files: the directory both names are in,
// held by an O_PATH descriptor, and the rename by renameat2.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel's flag; musl's headers do not define it.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1U << 0)
#endif

#include "command/system.h"
#include "platform/posix/linux/fallback_rename.h"
#include "platform/posix/linux/file_systems.h"

namespace merivast::sys {
namespace {

// The errors by which a file system says it does not take RENAME_NOREPLACE.
bool noreplace_unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The directory both names are in: the working directory, or the one
// open_directory opened.
int directory = AT_FDCWD;

// The name inside the directory.
const char* name_in(const Entry& entry) { return entry.path + entry.dir_size; }

} // namespace

// An empty directory text is the working directory, which is a handle
// already: no rename of a path can swap it.
bool open_directory(const Entry& entry)
{
    if (entry.dir_size == 0)
        return true;
    char text[PATH_MAX];
    if (entry.dir_size >= sizeof text)
        return false;
    std::copy(entry.path, entry.path + entry.dir_size, text);
    text[entry.dir_size] = '\0';
    directory = openat(AT_FDCWD, text, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return directory >= 0;
}

// Asks, without opening it, whether what the name holds could be opened for
// reading (following a symlink, as an open would): an open would release a
// writer blocked on a FIFO, or run a device's open.
bool can_open(const Entry& entry) { return faccessat(directory, name_in(entry), R_OK, 0) == 0; }

bool rename_no_replace(const Entry& from, const Entry& to)
{
    switch (noreplace_in(directory)) {
    case NoReplace::unknown:
        return false;
    case NoReplace::fallback:
        return rename_without_noreplace(directory, name_in(from), name_in(to), EINVAL);
    case NoReplace::kernel:
        break;
    }
    // The system call itself: musl has no wrapper. A kernel before 3.15 says ENOSYS.
    if (syscall(SYS_renameat2, directory, name_in(from), directory, name_in(to), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (!noreplace_unsupported(error))
        return false;
    return rename_without_noreplace(directory, name_in(from), name_in(to), error);
}

} // namespace merivast::sys
