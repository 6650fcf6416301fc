// SPDX-License-Identifier: MIT
// A DOS-style path taken apart into drive, directory, base name and
// extension, and put back together. Pure text: no file system, no failures.
#ifndef MERIVAST_PATH_PATH_PARTS_H
#define MERIVAST_PATH_PATH_PARTS_H

#include <cstddef>
#include <string_view>

#include "path/bounded_string.h"
#include "path/charset.h"

namespace merivast {

// The bounds of the fields, in characters (the drive is a byte and ':').
inline constexpr std::size_t drive_max = 2;
inline constexpr std::size_t dir_max = 65;
inline constexpr std::size_t name_max = 8;
inline constexpr std::size_t ext_max = 4;       // as cut by split_path
inline constexpr std::size_t split_window = 80; // characters split_path looks at

// A dated extension is '.' and a 16-bit year less 1900: ".-34668" at worst.
inline constexpr std::size_t dated_ext_max = 7;

// Each field has room for its bound in characters of the longest kind.
template <std::size_t Characters>
using Field = BoundedString<Characters * char_bytes_max>;

struct PathParts {
    BoundedString<drive_max> drive;
    Field<dir_max> dir;
    Field<name_max> name;
    Field<ext_max> ext; // also a dated extension, which is ASCII
};
static_assert(ext_max * char_bytes_max >= dated_ext_max);

// Components within split_path's bounds join to at most 80 characters (a
// dated extension may add three more), and the fields' room to this.
inline constexpr std::size_t merged_max = drive_max + (dir_max + name_max + ext_max) * char_bytes_max + 1;

using PathText = BoundedString<merged_max>;

// Each field is cut to its bound in characters of names.
PathParts split_path(std::string_view path, Charset names);
PathText merge_path(const PathParts& parts);

} // namespace merivast

#endif
