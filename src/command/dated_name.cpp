// SPDX-License-Identifier: MIT
#include "command/dated_name.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace merivast {
namespace {

constexpr std::size_t prefix_max = 4;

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

    dated.name.append(leftmost(old_parts.name.view(), prefix_max, names));
    append_02d(dated.name, date.month);
    append_02d(dated.name, date.day);
    // Only a month or a day past 99 takes the name past its 8 characters,
    // which a name of 8 bytes or fewer is within.
    if (dated.name.size() > name_max)
        dated.name.truncate(fitting_bytes(dated.name.view(), name_max, names));

    // Not reduced modulo 100: 2000 gives .100.
    dated.ext.push_back('.');
    append_02d(dated.ext, std::int32_t{date.year} - 1900);
    return dated;
}

} // namespace merivast
