// SPDX-License-Identifier: MIT
#include "command/host_rules.h"

#include <cstddef>

namespace merivast {

std::string_view host_directory(std::string_view path, PathStyle style)
{
    const bool dos = style == PathStyle::dos;
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] != '/' && !(dos && path[end - 1] == '\\'))
        --end;
    if (end == 0 && dos && path.size() >= 2 && path[1] == ':')
        end = 2;
    return {path.data(), end};
}

std::string_view host_own_name(std::string_view path, std::string_view dir, const HostRules& host)
{
    std::string_view name = path;
    name.remove_prefix(dir.size());
    // Only these prefixes, with backslashes, pass a path on unchanged.
    const std::string_view start{path.data(), path.size() < 4 ? path.size() : 4};
    if (!host.drops_trailing_dots_and_spaces || start == "\\\\?\\" || start == "\\??\\")
        return name;
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return name;
}

bool host_names_a_file(std::string_view own_name, const HostRules& host)
{
    // "." and ".." are the directory itself, or its parent, on every host.
    if (own_name.size() > 2 || own_name.find_first_not_of('.') != std::string_view::npos)
        return true;
    return own_name.empty() && !host.reads_dot_names_as_directories;
}

} // namespace merivast
