// SPDX-License-Identifier: MIT
// The file systems the fallback tells apart, one row each: a new one is a
// row here and a case in the tests. The first row that fits decides.
#include "platform/posix/linux/file_systems.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#include "platform/posix/linux/kernel.h"
#include "platform/posix/linux/mount_table.h"

namespace merivast::sys::fallback {
namespace {

// The statfs types (f_type) of the rows.
constexpr unsigned long fuse_magic = 0x65735546; // FUSE_SUPER_MAGIC, every FUSE mount
constexpr unsigned long nfs_magic = 0x6969;      // NFS_SUPER_MAGIC, every version
constexpr unsigned long cifs_magic = 0xFF534D42; // CIFS_SUPER_MAGIC
constexpr unsigned long smb2_magic = 0xFE534D42; // SMB2_SUPER_MAGIC
constexpr unsigned long any_type = 0;            // a row for whatever statfs says
constexpr unsigned long untold = 1;              // a row for where statfs fails

// The directory's device number: any, a disk's (a major), a server's or a daemon's (none).
enum class Device : unsigned char { any, disk, daemon };

// What the choice reads of the directory's file system.
struct Mount {
    bool statfs_told;         // statfs answered
    unsigned long statfs_type;
    ShortText table_type;     // empty: missing from the mount table
    bool on_device;           // a device number with a major
    bool renameat2_missing;   // renameat2 answered ENOSYS
};

struct FileSystem {
    unsigned long statfs_type; // a type, any_type or untold
    char table_type[16];       // "*": any; "": missing from the mount table (no pointer: none to relocate)
    bool statfs_first;         // statfs's type decides where statfs answers, else the table's
    Device device;
    bool renameat2_missing;    // only where renameat2 answered ENOSYS
    Method file;               // after the link, where that is tried
    Method directory;
    bool noreplace_trusted;    // RENAME_NOREPLACE asked, its answer trusted
};

constexpr Method res = Method::reservation;
constexpr Method look = Method::look;

// Each row's why names its row of the methods' table in doc/file-systems.md.
constexpr FileSystem file_systems[] = {
    // statfs    mount table  first  device     ENOSYS file  directory     NOREPLACE trusted
    // "a kernel file system on a disk where renameat2 itself is missing": a disk replaces in place.
    {any_type,   "*",         false, Device::disk,   true,  res,  res,          true},
    // "CIFS and SMB3 mounts": the client decides NOREPLACE by its cache; the server takes no taken name.
    {cifs_magic, "cifs",      true,  Device::any,    false, res,  res,          false},
    {smb2_magic, "smb3",      true,  Device::any,    false, res,  res,          false},
    // "exfat-fuse and ntfs-3g on a block device; fuse-zip; fusefat": a rename replaces as on a disk.
    {any_type,   "fuseblk",   false, Device::disk,   false, res,  res,          true},
    {any_type,   "fuse.fuse-zip", false, Device::any, false, res, res,          true},
    {any_type,   "fuse.fusefat", false, Device::any, false, res,  res,          true},
    // "NFS, every version": a file is linked, as two clients' looks would both see the name free.
    {nfs_magic,  "nfs",       true,  Device::any,    false, look, res,          true},
    {nfs_magic,  "nfs4",      true,  Device::any,    false, look, res,          true},
    // The reservation's note under the table: a directory on a FUSE daemon the mount table does
    // not show (a lazy unmount, no /proc), or on a type statfs cannot tell, may be fusefat's.
    {fuse_magic, "",          false, Device::daemon, false, look, Method::none, true},
    {untold,     "",          false, Device::any,    false, look, Method::none, true},
    // "every other mount", and "ntfs-3g, bindfs, sshfs, ...; 9p" after the link: served ones
    // replace a reservation each their own way.
    {any_type,   "*",         false, Device::any,    false, look, look,         true},
};

constexpr std::size_t row_count = sizeof file_systems / sizeof file_systems[0];

// RENAME_NOREPLACE is decided before the rename by statfs alone, or by the
// mount table where statfs fails: only statfs_first rows may distrust it,
// and the rows of one type agree.
constexpr bool noreplace_decidable()
{
    for (std::size_t row = 0; row < row_count; ++row) {
        const FileSystem& a = file_systems[row];
        for (std::size_t other = 0; other < row_count; ++other) {
            const FileSystem& b = file_systems[other];
            if ((!a.statfs_first && !a.noreplace_trusted) ||
                (a.statfs_first && b.statfs_first && a.statfs_type == b.statfs_type &&
                 a.noreplace_trusted != b.noreplace_trusted))
                return false;
        }
    }
    return true;
}
static_assert(noreplace_decidable(), "RENAME_NOREPLACE's trust follows from the statfs_first rows");

bool fits(const FileSystem& row, const Mount& mount)
{
    if ((row.renameat2_missing && !mount.renameat2_missing) ||
        (row.device != Device::any && (row.device == Device::disk) != mount.on_device))
        return false;
    const bool statfs_says = mount.statfs_told && mount.statfs_type == row.statfs_type;
    const bool statfs_fits =
        row.statfs_type == any_type || (row.statfs_type == untold ? !mount.statfs_told : statfs_says);
    const bool table_fits = row.table_type[0] == '*' || same_text(mount.table_type, row.table_type);
    if (row.statfs_first)
        return mount.statfs_told ? statfs_fits : table_fits;
    return statfs_fits && table_fits;
}

// The first row that fits; the last fits every mount.
const FileSystem& row_of(const Mount& mount)
{
    for (const FileSystem& row : file_systems) {
        if (fits(row, mount))
            return row;
    }
    return file_systems[row_count - 1];
}

// Whether RENAME_NOREPLACE is trusted where statfs could not tell the type,
// by the rows that the mount table then tells first.
bool noreplace_trusted_by_table(const Mount& mount)
{
    for (const FileSystem& row : file_systems) {
        if (row.statfs_first && fits(row, mount))
            return row.noreplace_trusted;
    }
    return true;
}

// Whether statfs's `type` is that of a row that distrusts RENAME_NOREPLACE.
// Folded over the rows when built: every run asks this, and pays one
// compare a distrusting row.
template <std::size_t... Row>
bool distrusted_type(unsigned long type, std::index_sequence<Row...> /*rows*/)
{
    return ((file_systems[Row].statfs_first && !file_systems[Row].noreplace_trusted &&
             file_systems[Row].statfs_type == type) ||
            ...);
}

} // namespace

Method next_method(int directory, const Directory& parent, int rename_error, bool as_directory)
{
    Mount mount{false, 0, {{}, 0}, parent.on_device, rename_error == ENOSYS};
    if (!(mount.on_device && mount.renameat2_missing)) {
        mount.statfs_told = kernel_file_system_type(directory, &mount.statfs_type);
        mount.table_type = mount_type(parent.device);
    }
    const FileSystem& row = row_of(mount);
    return as_directory ? row.directory : row.file;
}

bool look_may_be_cached(int directory)
{
    unsigned long type = 0;
    return !kernel_file_system_type(directory, &type) || type == fuse_magic;
}

} // namespace merivast::sys::fallback

namespace merivast::sys {

using fallback::distrusted_type;
using fallback::Mount;
using fallback::row_count;

namespace {

// Where statfs fails (a FUSE daemon's error; before Linux 3.12, fstatfs on
// an O_PATH descriptor) the mount table names the type; where it cannot,
// nothing tells SMB from the rest. Kept out of line: a run where statfs
// answers pays for none of its registers.
[[gnu::noinline]] NoReplace noreplace_by_table(int directory)
{
    struct stat facts{};
    const bool examined = directory == AT_FDCWD ? fstatat(AT_FDCWD, ".", &facts, 0) == 0
                                                : fstatat(directory, "", &facts, AT_EMPTY_PATH) == 0;
    if (!examined)
        return NoReplace::unknown;
    const Mount mount{false, 0, fallback::mount_type(facts.st_dev), false, false};
    if (mount.table_type.size == 0)
        return NoReplace::unknown;
    return fallback::noreplace_trusted_by_table(mount) ? NoReplace::kernel : NoReplace::fallback;
}

} // namespace

NoReplace noreplace_in(int directory)
{
    unsigned long type = 0;
    if (!fallback::kernel_file_system_type(directory, &type))
        return noreplace_by_table(directory);
    const bool distrusted = distrusted_type(type, std::make_index_sequence<row_count>());
    return distrusted ? NoReplace::fallback : NoReplace::kernel;
}

} // namespace merivast::sys
