// SPDX-License-Identifier: MIT
#include "path/path_parts.h"

#include <cstdint>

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

// Bytes in the well-formed UTF-8 sequence at text[at], or 1 when there is none.
std::size_t utf8_length_at(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) -> unsigned {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    unsigned lead = byte(0);
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t point = lead & 0x0FU; // what a 3- or 4-byte lead holds; C2-DF are never overlong
    for (std::size_t i = 1; i < length; ++i) {
        unsigned next = byte(i);
        if ((next & 0xC0U) != 0x80)
            return 1;
        point = point << 6 | (next & 0x3FU);
    }
    // No overlong forms, surrogates or anything past U+10FFFF.
    std::uint32_t least = length == 3 ? 0x800 : 0x10000;
    if (length > 2 && (point < least || point > 0x10FFFF || point >> 11 == 0x1B))
        return 1;
    return length;
}

} // namespace

std::size_t fitting_bytes(std::string_view text, std::size_t count, Charset names)
{
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t step = names == Charset::utf8 ? utf8_length_at(text, end) : 1;
        if (end + step > count)
            break;
        end += step;
    }
    return end;
}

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
    std::size_t separator = rest.find_last_of("\\/");
    if (separator != std::string_view::npos) {
        parts.dir.append(leftmost(first(rest, separator + 1), dir_max, names));
        final_component.remove_prefix(separator + 1);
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
