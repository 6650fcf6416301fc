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

// A name of the run's directory: the whole path exactly as the run holds
// it, NUL-terminated, and the length of its directory text, after which the
// name within that directory starts.
struct Entry {
    const char* path;
    std::size_t dir_size;
};

// Opens the directory of entry, by its text (the current directory when that
// is empty), once: every call below then finds its names in that directory,
// however the path to it changes meanwhile. Fails when it cannot be opened.
bool open_directory(const Entry& entry);

// True when entry could be opened for reading: the name is taken.
bool can_open(const Entry& entry);

// Renames from to to; fails, changing nothing, when to already exists.
bool rename_no_replace(const Entry& from, const Entry& to);

// What standard output is: a terminal, which acts on the control
// characters it is sent and shows text in charset, or not one (a pipe, a
// file, another device), which gets every byte as it is. Asked once per run.
struct Output {
    bool terminal;
    Charset charset;
};
Output standard_output();

// Writes the pieces, in order, to standard output as text. Errors are ignored.
void write_out(const std::string_view* pieces, std::size_t count);

} // namespace merivast::sys

#endif
