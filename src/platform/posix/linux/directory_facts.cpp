// SPDX-License-Identifier: MIT
// The directory's mode, owner, attributes and device.
#include "platform/posix/linux/directory_facts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/posix/linux/kernel.h"

namespace merivast::sys::fallback {
namespace {

// Whether an error says that the flags cannot be told at all: a directory
// the caller may not read, a file system that keeps none.
bool flags_untold(int error)
{
    return error == EACCES || error == ENOTTY || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// Reads the flags of FS_IOC_GETFLAGS into `locked`, which needs a
// descriptor opened for reading. Where they cannot be told, not set; false
// where the reading failed otherwise (EMFILE, ENOMEM, EIO).
bool flags_lock(int directory, bool* locked)
{
    *locked = false;
    int readable = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (readable < 0)
        return flags_untold(errno);
    // By the system call itself: the C libraries declare the request's type
    // differently. The kernel writes an int, whatever the request's size says.
    int flags = 0;
    bool read = syscall(SYS_ioctl, readable, get_flags, &flags) == 0;
    if (read)
        *locked = (static_cast<unsigned long>(flags) & no_removals) != 0;
    else
        read = flags_untold(errno);
    static_cast<void>(close(readable));
    return read;
}

} // namespace

bool read_directory_facts(int directory, Directory* facts)
{
    KernelStatx status{};
    if (kernel_statx(directory, ".", 0, statx_mode_and_uid, &status) == 0) {
        if ((status.mask & statx_mode_and_uid) != statx_mode_and_uid)
            return false;
        *facts = {(status.mode & S_ISVTX) != 0, status.uid,
                  (status.attributes & status.attributes_mask & no_removals) != 0, status.dev_major != 0,
                  makedev(status.dev_major, status.dev_minor)};
        return true;
    }
    if (errno != ENOSYS)
        return false;
    struct stat parent{};
    if (fstatat(directory, ".", &parent, 0) != 0)
        return false;
    bool locked = false;
    if (!flags_lock(directory, &locked))
        return false;
    *facts = {(parent.st_mode & S_ISVTX) != 0, parent.st_uid, locked, major(parent.st_dev) != 0,
              parent.st_dev};
    return true;
}

} // namespace merivast::sys::fallback
