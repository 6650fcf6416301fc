// SPDX-License-Identifier: MIT
#include "command/dated_name.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace merivast {
namespace {

constexpr std::size_t prefix_max = 4;

constexpr bool in_range(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// Bytes in the well-formed UTF-8 sequence at text[at], or 1 when there is none.
std::size_t utf8_length_at(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) -> unsigned char {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    unsigned char lead = byte(0);
    std::size_t length = 1;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (in_range(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (in_range(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            second_low = 0xA0; // no overlong forms
        if (lead == 0xED)
            second_high = 0x9F; // no surrogates
    } else if (in_range(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F; // nothing past U+10FFFF
    } else {
        return 1;
    }
    if (!in_range(byte(1), second_low, second_high))
        return 1;
    for (std::size_t i = 2; i < length; ++i) {
        if (!in_range(byte(i), 0x80, 0xBF))
            return 1;
    }
    return length;
}

std::string_view name_prefix(std::string_view name, Charset names)
{
    std::size_t end = 0;
    while (end < name.size() && end < prefix_max) {
        std::size_t step = names == Charset::utf8 ? utf8_length_at(name, end) : 1;
        if (end + step > prefix_max)
            break;
        end += step;
    }
    return {name.data(), end};
}

// Appends value as printf's "%02d" would write it.
template <std::size_t Capacity>
void append_02d(BoundedString<Capacity>& text, std::int32_t value)
{
    char digits[12];
    std::size_t count = 0;
    bool negative = value < 0;
    std::uint32_t magnitude = negative ? 0U - static_cast<std::uint32_t>(value)
                                       : static_cast<std::uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        text.push_back('-');
    else if (count < 2)
        text.push_back('0');
    while (count > 0)
        text.push_back(digits[--count]);
}

} // namespace

PathParts make_dated_name(const PathParts& old_parts, CalendarDate date, Charset names)
{
    PathParts dated;
    dated.drive = old_parts.drive;
    dated.dir = old_parts.dir;

    dated.name.append(name_prefix(old_parts.name.view(), names));
    append_02d(dated.name, date.month);
    append_02d(dated.name, date.day);

    // Not reduced modulo 100: 2000 gives .100.
    dated.ext.push_back('.');
    append_02d(dated.ext, std::int32_t{date.year} - 1900);
    return dated;
}

} // namespace merivast
