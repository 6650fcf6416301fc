// SPDX-License-Identifier: MIT
// The operating-system services the run needs. Each platform defines these
// functions once, in src/platform/<name>/, together with its entry point.
#ifndef MERIVAST_COMMAND_SYSTEM_H
#define MERIVAST_COMMAND_SYSTEM_H

#include <cstddef>
#include <string_view>

#include "command/calendar_date.h"
#include "command/host_rules.h"

namespace merivast::sys {

// How this host encodes names and finds a path's directory.
HostRules host_rules();

// The local date, read from the system clock.
CalendarDate today();

// True when path can be opened for reading. The stream is never read and
// stays open until the process ends.
bool can_open(const char* path);

// Renames from to to; fails, changing nothing, when to already exists.
bool rename_no_replace(const char* from, const char* to);

// Writes the pieces, in order, to standard output as text. Errors are ignored.
void write_out(const std::string_view* pieces, std::size_t count);

} // namespace merivast::sys

#endif
