// SPDX-License-Identifier: MIT
#ifndef MERIVAST_COMMAND_CALENDAR_DATE_H
#define MERIVAST_COMMAND_CALENDAR_DATE_H

#include <cstdint>

namespace merivast {

// Today's local date as the operating system reports it.
struct CalendarDate {
    std::int16_t year; // the full year, such as 1987
    std::uint8_t day;  // 1 to 31
    std::uint8_t month; // 1 to 12
};

} // namespace merivast

#endif
