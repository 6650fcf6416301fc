// SPDX-License-Identifier: MIT
#include "path/path_parts.h"

namespace merivast {
namespace {

// The first count bytes of text, count being at most its size.
constexpr std::string_view first(std::string_view text, std::size_t count)
{
    return {text.data(), count};
}

constexpr std::string_view after(std::string_view text, std::size_t offset)
{
    text.remove_prefix(offset);
    return text;
}

constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

} // namespace

PathParts split_path(std::string_view path, Charset names)
{
    PathParts parts;

    // Only spaces are skipped; a tab or anything else is part of the path.
    std::size_t start = path.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return parts;
    std::string_view rest = leftmost(after(path, start), split_window, names);

    // The separators, ':' and '.' are ASCII, so every field starts between
    // characters and is cut on its own.
    if (rest.size() >= 2 && rest[1] == ':') {
        parts.drive.append(first(rest, 2));
        rest.remove_prefix(2);
    }

    std::string_view final_component = rest;
    std::size_t dir_end = rest.size(); // just after the last separator, or 0
    while (dir_end > 0 && !is_separator(rest[dir_end - 1]))
        --dir_end;
    if (dir_end > 0) {
        parts.dir.append(leftmost(first(rest, dir_end), dir_max, names));
        final_component.remove_prefix(dir_end);
    }

    std::size_t dot = final_component.rfind('.');
    if (dot != std::string_view::npos) {
        parts.ext.append(leftmost(after(final_component, dot), ext_max, names));
        final_component = first(final_component, dot);
    }
    parts.name.append(leftmost(final_component, name_max, names));
    return parts;
}

PathText merge_path(const PathParts& parts)
{
    PathText path;
    if (!parts.drive.empty()) {
        path.push_back(parts.drive.front());
        path.push_back(':');
    }
    if (!parts.dir.empty()) {
        path.append(parts.dir);
        if (!is_separator(parts.dir.back()))
            path.push_back('\\');
    }
    path.append(parts.name);
    path.append(parts.ext);
    return path;
}

} // namespace merivast
