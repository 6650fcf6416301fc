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

inline constexpr std::size_t drive_max = 2;
inline constexpr std::size_t dir_max = 65;
inline constexpr std::size_t name_max = 8;
inline constexpr std::size_t ext_max = 4;      // as cut by split_path
inline constexpr std::size_t split_window = 80; // bytes split_path looks at

// A dated extension is '.' and a 16-bit year less 1900: ".-34668" at worst.
inline constexpr std::size_t dated_ext_max = 7;

// Components within split_path's bounds join to at most 80 bytes; a
// dated extension may add three more.
inline constexpr std::size_t merged_max = drive_max + dir_max + 1 + name_max + dated_ext_max;

struct PathParts {
    BoundedString<drive_max> drive;
    BoundedString<dir_max> dir;
    BoundedString<name_max> name;
    BoundedString<dated_ext_max> ext;
};

using PathText = BoundedString<merged_max>;

// Each field is cut to its bound in bytes, never inside a character of names.
PathParts split_path(std::string_view path, Charset names);
PathText merge_path(const PathParts& parts);

} // namespace merivast

#endif
