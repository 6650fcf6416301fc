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
};

// The directory part of path as the host itself reads it.
std::string_view host_directory(std::string_view path, PathStyle style);

// The file's own name in path, the text after its directory dir, as the
// host reads it.
std::string_view host_own_name(std::string_view path, std::string_view dir, const HostRules& host);

} // namespace merivast

#endif
