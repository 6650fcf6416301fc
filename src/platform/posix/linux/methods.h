// SPDX-License-Identifier: MIT
// The three ways to rename without replacing where RENAME_NOREPLACE is
// missing: the link, the reservation, and the look with a plain rename.
// Every call names its file inside the one directory handle.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_METHODS_H
#define MERIVAST_PLATFORM_POSIX_LINUX_METHODS_H

#include <cstddef>
#include <sys/stat.h>

#include "platform/posix/linux/kernel.h"

namespace merivast::sys::fallback {

enum class Outcome { renamed, refused, next_method };

// What both names show after a rename answered 0, past FUSE's cache. Where
// a file system numbers files by lookup, a number proves nothing at either
// name: a rename answered 0 and not done shows the old name under a new
// number, and the dated name under the file's number with the
// reservation's content. done: the old name gone and the dated name an
// entry of the file's type, or the old name holding another entry and the
// dated name the file's number, there not the reservation (another type,
// mode or owner, or not empty); not_done: the old name
// holds the file; reservation: the dated name is shown to be the
// reservation (it looks so, and the file did not); unknown: the rest.
// A listing longer than `most_entries` cannot tell.
enum class Moved { done, not_done, reservation, unknown };
Moved rename_shown(int directory, const char* from, const char* to, const struct stat& file,
                   const struct stat* reservation, std::size_t most_entries);

// Whether `name` now holds `file`. A name that cannot be looked at does not.
bool names_file(int directory, const char* name, const struct stat& file);

// A link never replaces an existing name either: the link, then the old
// name's removal. The new name is never removed once it may hold the file;
// where the old name cannot be removed, the file keeps both.
// `signals` are blocked from the link on, and let act again after a failed
// link, or once the removal is answered.
Outcome link_then_unlink(int directory, const char* from, const char* to, SignalBlock* signals);

// Reserves `to` (an empty file, or an empty directory `as_directory`) and
// renames onto it, `signals` blocked from the reservation's making on. Whether
// the rename was done.
bool rename_onto_reservation(int directory, const char* from, const char* to, const struct stat& file,
                             SignalBlock* signals);

// The look at `to`, in the listing and then by name, and the plain rename,
// as mv -n does. `link_tried` says whether a link was tried, whose answer
// the listing must check. `signals` are blocked for the rename alone.
Outcome look_then_rename(int directory, const char* from, const char* to, const struct stat& file,
                         bool link_tried, SignalBlock* signals);

} // namespace merivast::sys::fallback

#endif
