// SPDX-License-Identifier: MIT
#include "command/driver.h"

#include <cstddef>
#include <string_view>

#include "command/dated_name.h"
#include "command/system.h"
#include "command/version.h"
#include "path/path_parts.h"

namespace merivast {
namespace {

constexpr std::string_view banner = "\nMERIVAST -- Version " MERIVAST_VERSION "\n";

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

// A result line: the words before a name, the name, the words after it, a
// second name (or none), and its LF.
using ResultLine = std::string_view[5];

// Writes line. A terminal gets the line's text with what it would act on,
// or could not show in its charset, as '?' (the fixed words are printable
// and pass unchanged); its LF stays. A line with nothing to hide, and any line
// anywhere else, goes out in one write; the others in one write for each
// run of text shown as it is with the '?' after it, and one for the LF.
void write_result(bool terminal, Charset charset, const ResultLine& line)
{
    constexpr std::size_t text_pieces = sizeof line / sizeof line[0] - 1; // all but the LF
    bool as_it_is = true;
    for (std::size_t i = 0; terminal && i < text_pieces; ++i)
        as_it_is = as_it_is && terminal_safe_bytes(line[i], charset) == line[i].size();
    if (as_it_is) {
        write_out(line);
        return;
    }
    for (std::size_t i = 0; i < text_pieces; ++i) {
        for (std::string_view text = line[i]; !text.empty();) {
            const std::size_t kept = terminal_safe_bytes(text, charset);
            const std::string_view shown[] = {{text.data(), kept}, {"?", kept < text.size() ? 1U : 0U}};
            write_out(shown);
            text.remove_prefix(kept);
            text.remove_prefix(fitting_bytes(text, 1, charset));
        }
    }
    sys::write_out(&line[text_pieces], 1);
}

// Writes dir and then the dated name that the name rules form from name
// into buffer, NUL-terminated; empty when that does not fit. Kept out of
// line: inlined into run, it makes MERIVAST.COM larger.
[[gnu::noinline]] std::string_view dated_path(PathBuffer buffer, std::string_view dir,
                                              std::string_view name_text, CalendarDate date, Charset names)
{
    const PathText name = merge_path(make_dated_name(split_path(name_text, names), date, names));
    std::size_t length = dir.size() + name.size();
    if (length >= buffer.capacity)
        return {};
    std::char_traits<char>::copy(buffer.data, dir.data(), dir.size());
    std::char_traits<char>::copy(buffer.data + dir.size(), name.c_str(), name.size() + 1); // and its NUL
    return {buffer.data, length};
}

} // namespace

int run(int argc, const char* const* argv, PathBuffer new_path)
{
    // (1) The banner comes first in every run.
    write_out({banner});

    // (2) With no path given, show how to use the tool.
    if (argc < 2) {
        write_out({usage});
        return 0;
    }
    const char* old_path = argv[1];
    const std::string_view old_text = old_path;

    // (3) Form the new path from the file's own name, the text after its
    // directory as the host reads it, kept exactly as given. The new path
    // starts with the old directory. The name rules skip leading spaces and
    // may read a drive there, so a new path whose directory has another
    // length is refused. So is one that does not fit, and a path the host
    // reads as a directory.
    const HostRules host = sys::host_rules();
    const sys::Output output = sys::standard_output();
    const bool terminal = output.terminal;
    const CalendarDate date = sys::today();
    const std::string_view old_dir = host_directory(old_text, host.paths);
    const std::string_view own_name = host_own_name(old_text, old_dir, host);
    const bool names_a_file = host_names_a_file(own_name, host);
    std::string_view new_text = dated_path(new_path, old_dir, own_name, date, host.names);
    if (host_directory(new_text, host.paths).size() != old_dir.size() || !names_a_file)
        new_text = {};

    // (4) Refuse an argument as long as the host's longest path, or longer.
    // Open the one directory in which both names are looked up.
    const sys::Entry old_entry{old_path, old_dir.size()};
    const sys::Entry new_entry{new_path.data, old_dir.size()};
    if (old_text.size() >= new_path.capacity || new_text.empty() || !sys::open_directory(old_entry)) {
        write_result(terminal, output.charset, {{}, old_text, " not found", {}, "\n"});
        return 1;
    }

    // (5) A name that can be opened is taken: never rename onto it.
    if (sys::can_open(new_entry)) {
        write_result(terminal, output.charset, {"Filename ", new_text, " exists", {}, "\n"});
        return 1;
    }

    // (6) Rename argument 1 exactly as received. The rename itself refuses
    // a name taken since (5).
    if (sys::rename_no_replace(old_entry, new_entry)) {
        write_result(terminal, output.charset, {{}, old_text, " renamed to ", new_text, "\n"});
        return 0;
    }
    write_result(terminal, output.charset, {{}, old_text, " not found", {}, "\n"});
    return 1;
}

} // namespace merivast
