// SPDX-License-Identifier: MIT
// The rename on Linux where the file system does not take RENAME_NOREPLACE.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_FALLBACK_RENAME_H
#define MERIVAST_PLATFORM_POSIX_LINUX_FALLBACK_RENAME_H

namespace merivast::sys {

// Renames `from` to `to`, both names in the open directory `directory`,
// without replacing anything at `to`, after renameat2 failed with
// `rename_error`: by a hard link, by reserving `to` and renaming onto the
// reservation where that is safe, or by a look at `to` and a plain rename.
// The file ends with exactly one of its names, except where the old name's
// removal after a link fails or cannot be shown (it then keeps both, and
// the rename counts as failed).
bool rename_without_noreplace(int directory, const char* from, const char* to, int rename_error);

} // namespace merivast::sys

#endif
