// SPDX-License-Identifier: MIT
// How the host operating system reads path text. The core is the same on
// every platform; only these facts differ.
#ifndef MERIVAST_COMMAND_HOST_RULES_H
#define MERIVAST_COMMAND_HOST_RULES_H

#include <string_view>

#include "path/charset.h"

namespace merivast {

// How the host finds the directory of a path: up to the last '/' (POSIX),
// or the drive prefix and the last '\' or '/' (DOS, Windows).
enum class PathStyle { posix, dos };

struct HostRules {
    Charset names;
    PathStyle paths;
    // Windows reads a name without its trailing dots and spaces, except in
    // a \\?\ or \??\ path, which it takes literally.
    bool drops_trailing_dots_and_spaces = false;
    // DOS and Windows read a path whose own name is empty, "." or ".." as
    // the directory it names, even through a link (Windows takes sub\link\..
    // as sub), so such a path would rename or move a directory.
    bool reads_dot_names_as_directories = false;
};

// The directory part of path as the host itself reads it.
std::string_view host_directory(std::string_view path, PathStyle style);

// The file's own name in path, the text after its directory dir, as the
// host reads it.
std::string_view host_own_name(std::string_view path, std::string_view dir, const HostRules& host);

// False when the host reads own_name, a file's own name as host_own_name
// gives it, as no file of its directory but a directory itself: "." and
// ".." everywhere (the kernel renames neither, but a fallback would first
// reserve their dated name), and an empty name on DOS and Windows.
bool host_names_a_file(std::string_view own_name, const HostRules& host);

} // namespace merivast

#endif
