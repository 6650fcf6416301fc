// SPDX-License-Identifier: MIT
// How file names are encoded, and the one cut every field of a path takes:
// its bound counts characters, so with UTF-8 names no cut ever ends inside one.
#ifndef MERIVAST_PATH_CHARSET_H
#define MERIVAST_PATH_CHARSET_H

#include <cstddef>
#include <string_view>

namespace merivast {

// A byte per character (DOS code pages), or UTF-8; and for what a terminal
// shows, ASCII alone: a terminal whose locale names no UTF-8 may read the
// bytes from 80h up as controls of its own.
enum class Charset { single_byte, utf8, ascii };

// The most bytes a character takes: four in UTF-8, where a byte that is not
// part of a well-formed character counts as one.
inline constexpr std::size_t char_bytes_max = 4;

// The length in bytes of the first count characters of text (all of it when
// it holds fewer): a UTF-8 character is counted once, its bytes kept or left
// out together. Defined in charset.cpp; MERIVAST.COM, whose names are always
// single_byte, links the shorter src/platform/dos/charset.cpp instead.
std::size_t fitting_bytes(std::string_view text, std::size_t count, Charset names);

// The length in bytes of the run at the start of text that a terminal may
// be sent as it is. The character after it (a byte that is part of no
// well-formed UTF-8 character counts as one) is one the terminal would act
// on: a control character, and in UTF-8 DEL, a C1 control or such a byte. In
// a single-byte charset (DOS code pages) only the C0 controls are, as DEL
// and the 8-bit characters are glyphs there; in ASCII DEL and every byte
// from 80h up are too, one byte each.
std::size_t terminal_safe_bytes(std::string_view text, Charset names);

// What a terminal of the locale named by locale (the value of LC_ALL,
// LC_CTYPE or LANG) shows: UTF-8 when its codeset, after the first '.' of
// the text before any '@', is "UTF-8" or "utf8" in any case; ASCII otherwise (no
// codeset, C, POSIX, ISO-8859-1, any other). The locale only says what the
// terminal is meant to be: a terminal set otherwise is not seen.
Charset locale_charset(std::string_view locale);

// Those characters themselves.
inline std::string_view leftmost(std::string_view text, std::size_t count, Charset names)
{
    return {text.data(), fitting_bytes(text, count, names)};
}

} // namespace merivast

#endif
