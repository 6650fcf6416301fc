// SPDX-License-Identifier: MIT
// How file names are encoded, and the one cut every field of a path takes:
// with UTF-8 names no cut ever ends inside a character.
#ifndef MERIVAST_PATH_CHARSET_H
#define MERIVAST_PATH_CHARSET_H

#include <cstddef>
#include <string_view>

namespace merivast {

// A byte per character (DOS code pages), or UTF-8.
enum class Charset { single_byte, utf8 };

// The length of the longest start of text of at most count bytes that ends
// between characters: a UTF-8 character that does not fit is left out whole,
// and a byte that is not part of a well-formed one counts as a character.
// Defined in charset.cpp; MERIVAST.COM, whose names are always single_byte,
// links the shorter src/platform/dos/charset.cpp instead.
std::size_t fitting_bytes(std::string_view text, std::size_t count, Charset names);

// That start of text itself.
inline std::string_view leftmost(std::string_view text, std::size_t count, Charset names)
{
    return {text.data(), fitting_bytes(text, count, names)};
}

} // namespace merivast

#endif
