// SPDX-License-Identifier: MIT
// The rename on Linux where the file system does not take RENAME_NOREPLACE.
#ifndef MERIVAST_PLATFORM_POSIX_FALLBACK_RENAME_H
#define MERIVAST_PLATFORM_POSIX_FALLBACK_RENAME_H

namespace merivast::sys {

// Renames `from` to `to`, both names in the open directory `directory`,
// without replacing anything at `to`: by a hard link, or by reserving `to`
// and renaming onto the reservation. The file ends with exactly one of its
// names, except where every removal fails (it then keeps both).
bool rename_without_noreplace(int directory, const char* from, const char* to);

} // namespace merivast::sys

#endif
