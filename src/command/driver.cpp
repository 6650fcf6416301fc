// SPDX-License-Identifier: MIT
#include "command/driver.h"

#include <cstddef>

#include "command/dated_name.h"
#include "command/system.h"
#include "path/path_parts.h"

namespace merivast {
namespace {

constexpr std::string_view banner = "\nMERIVAST -- Version 1.1\n";

constexpr std::string_view usage =
    "            renames a file to a name that carries today's date\n"
    "\n"
    "Renames filename.ext to fileMMDD.YY\n"
    "where MM = Month, DD = Date, YY = Year\n"
    "\n"
    "Usage: MERIVAST [d:][\\path\\]filename.ext\n";

template <std::size_t Count>
void write_out(const std::string_view (&pieces)[Count])
{
    sys::write_out(pieces, Count);
}

std::string_view c_text(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return {text, length};
}

} // namespace

int run(int argc, const char* const* argv)
{
    // 1. The banner comes first in every run.
    write_out({banner});

    // 2. No path given: show how to use the tool.
    if (argc < 2) {
        write_out({usage});
        return 0;
    }
    const char* old_path = argv[1];
    std::string_view old_text = c_text(old_path);

    // 3.-5. Form the dated path from argument 1 and today's date.
    const HostRules host = sys::host_rules();
    const PathParts old_parts = split_path(old_text);
    const CalendarDate date = sys::today();
    const PathText new_path = merge_path(make_dated_name(old_parts, date, host.names));

    // The text rules can form a path in another directory (a long path cut
    // short, spaces before a directory); the file must never move there.
    if (host_directory(old_text, host.paths) != host_directory(new_path.view(), host.paths)) {
        write_out({old_text, " not found\n"});
        return 1;
    }

    // 6. A name that can be opened is taken.
    if (sys::can_open(new_path.c_str())) {
        write_out({"Filename ", new_path.view(), " exists\n"});
        return 1;
    }

    // 7.-9. The rename itself refuses a name taken since the probe.
    if (sys::rename_no_replace(old_path, new_path.c_str())) {
        write_out({old_text, " renamed to ", new_path.view(), "\n"});
        return 0;
    }
    write_out({old_text, " not found\n"});
    return 1;
}

} // namespace merivast
