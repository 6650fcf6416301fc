// SPDX-License-Identifier: MIT
#ifndef MERIVAST_COMMAND_DATED_NAME_H
#define MERIVAST_COMMAND_DATED_NAME_H

#include "command/calendar_date.h"
#include "command/host_rules.h"
#include "path/path_parts.h"

namespace merivast {

// Same drive and directory; the name becomes the first four characters of
// the old name and MMDD, the extension '.' and the years since 1900.
PathParts make_dated_name(const PathParts& old_parts, CalendarDate date, Charset names);

} // namespace merivast

#endif
