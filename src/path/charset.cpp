// SPDX-License-Identifier: MIT
// Where a cut may end in text. Kept apart from the path rules so that a
// host whose names are always a byte a character can link a simpler one.
#include "path/charset.h"

#include <cstdint>

namespace merivast {
namespace {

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

// A C0 control (U+0000 to U+001F), in UTF-8 DEL and a C1 control (U+0080 to
// U+009F, C2 80 to C2 9F) as well.
bool is_control(std::string_view text, std::size_t at, std::size_t length, Charset names)
{
    unsigned lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x20 || names != Charset::utf8)
        return lead < 0x20;
    if (length == 1)
        return lead == 0x7F;
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

// A character from U+0020 to U+007E.
bool is_printable_ascii(char c)
{
    const unsigned byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
}

// text and lower, a lower-case ASCII word, alike but for the case of letters.
bool same_ignoring_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

std::size_t terminal_safe_bytes(std::string_view text, Charset names)
{
    std::size_t at = 0;
    if (names == Charset::ascii) {
        while (at < text.size() && is_printable_ascii(text[at]))
            ++at;
        return at;
    }
    while (at < text.size()) {
        std::size_t length = names == Charset::utf8 ? utf8_length_at(text, at) : 1;
        // A lone byte from 80h up is no character of its own in UTF-8.
        bool malformed =
            names == Charset::utf8 && length == 1 && static_cast<unsigned char>(text[at]) >= 0x80;
        if (malformed || is_control(text, at, length, names))
            break;
        at += length;
    }
    return at;
}

Charset locale_charset(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]: the codeset's end, then its start.
    std::size_t end = 0;
    while (end < locale.size() && locale[end] != '@')
        ++end;
    std::size_t start = 0;
    while (start < end && locale[start] != '.')
        ++start;
    if (start == end)
        return Charset::ascii;
    const std::string_view codeset{locale.data() + start + 1, end - start - 1};
    return same_ignoring_case(codeset, "utf-8") || same_ignoring_case(codeset, "utf8") ? Charset::utf8
                                                                                        : Charset::ascii;
}

std::size_t fitting_bytes(std::string_view text, std::size_t count, Charset names)
{
    if (text.size() <= count || names != Charset::utf8)
        return text.size() < count ? text.size() : count; // no more characters than bytes
    std::size_t end = 0;
    for (; count > 0 && end < text.size(); --count)
        end += utf8_length_at(text, end);
    return end;
}

} // namespace merivast
